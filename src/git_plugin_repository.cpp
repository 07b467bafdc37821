// Opening the project's repository and shutting down: _initialize,
// create_gitignore_and_gitattributes and _shut_down.
#include "git_plugin.h"

using kelvo::String;

namespace {
constexpr std::int32_t shut_down_line = 728;
} // namespace

// Slot: answers its failure result until the repository opening is written.
bool GitPlugin::_initialize(const String &project_path)
{
    (void)project_path;
    return false;
}

// Slot, filled in together with _initialize.
void GitPlugin::create_gitignore_and_gitattributes() {}

bool GitPlugin::_shut_down()
{
    // The repository goes first, whatever follows: the field is emptied, then
    // the repository released.
    repository.reset();
    // A _shut_down with no start of its own would shut libgit2 down once too
    // often, under another object or before anything started it.
    if (!require_libgit2("_shut_down")) {
        return false;
    }
    --libgit2_starts;
    return !check_git_result(git_libgit2_shutdown(), "_shut_down", source_file, shut_down_line,
                             "Could not shutdown Git Plugin", {});
}
