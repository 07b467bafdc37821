// Commit history: _get_previous_commits.
#include "git_plugin.h"

using kelvo::Dictionary;
using kelvo::String;
using kelvo::TypedArray;

// Slot: answers its failure result until the history is written.
TypedArray<Dictionary> GitPlugin::_get_previous_commits(std::int32_t max_commits)
{
    (void)max_commits;
    if (!require_libgit2("_get_previous_commits")) {
        return {};
    }
    return {};
}
