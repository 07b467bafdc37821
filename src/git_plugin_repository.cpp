// Opening the project's repository and shutting down: _initialize,
// create_gitignore_and_gitattributes and _shut_down.
#include "git_plugin.h"
#include "network_timeouts.h"
#include "utf8_buffer.h"

#include <kelvo/dir_access.hpp>
#include <kelvo/error_macros.hpp>
#include <kelvo/file_access.hpp>
#include <kelvo/os.hpp>
#include <kelvo/packed_byte_array.hpp>
#include <kelvo/project_settings.hpp>
#include <kelvo/ref.hpp>
#include <kelvo/utility_functions.hpp>

#include <optional>
#include <string_view>

using kelvo::FileAccess;
using kelvo::Ref;
using kelvo::String;
using kelvo::UtilityFunctions;

namespace {

// The lines that the reports of this file carry; the user sees them.
constexpr std::int32_t gitignore_line = 192;
constexpr std::int32_t gitattributes_line = 200;
constexpr std::int32_t empty_path_line = 678;
constexpr std::int32_t multiple_instances_line = 682;
constexpr std::int32_t network_timeouts_line = 685;
constexpr std::int32_t init_line = 698;
constexpr std::int32_t head_line = 701;
constexpr std::int32_t ca_bundle_line = 718;
constexpr std::int32_t shut_down_line = 728;

constexpr std::string_view default_gitignore = "# Kelvo 4+ specific ignores\n"
                                               ".kelvo/\n";

constexpr std::string_view default_gitattributes =
    "# Set the default behavior, in case people don't have core.autocrlf set.\n"
    "* text=auto\n"
    "\n"
    "# Explicitly declare text files you want to always be normalized and converted\n"
    "# to native line endings on checkout.\n"
    "*.cpp text\n"
    "*.c text\n"
    "*.h text\n"
    "*.kx text\n"
    "*.cs text\n"
    "\n"
    "# Declare files that will always have CRLF line endings on checkout.\n"
    "*.sln text eol=crlf\n"
    "\n"
    "# Denote all files that are truly binary and should not be modified.\n"
    "*.png binary\n"
    "*.jpg binary\n";

static_assert(default_gitignore.size() == 36);
static_assert(default_gitattributes.size() == 438);

String text_of(std::string_view text) { return String::utf8(text.data(), static_cast<std::int64_t>(text.size())); }

// The path that git_repository_discover writes, released on every path out.
class DiscoveredPath {
public:
    DiscoveredPath() noexcept = default;
    DiscoveredPath(const DiscoveredPath &) = delete;
    DiscoveredPath &operator=(const DiscoveredPath &) = delete;
    ~DiscoveredPath() { git_buf_dispose(&buffer_); }

    [[nodiscard]] git_buf *out() noexcept { return &buffer_; }
    [[nodiscard]] String text() const { return String::utf8(buffer_.ptr, static_cast<std::int64_t>(buffer_.size)); }

private:
    git_buf buffer_ = GIT_BUF_INIT;
};

// The repository directory at or above the project folder, searched across
// file systems with no ceiling; nullopt when there is none. The code of a
// failed search is not reported: having no repository yet is the usual case
// of a new project.
std::optional<String> discover_repository(const Utf8Buffer &start)
{
    DiscoveredPath found;
    if (git_repository_discover(found.out(), start.get(), 1, nullptr) != 0) {
        return std::nullopt;
    }
    return found.text();
}

// Where the default files go when HEAD does not resolve, or nullopt for
// nowhere. Without a discovered repository it is the project folder, where
// the new repository was created. A discovered repository is known by its
// own directory (its .git folder), and files there would never reach a
// commit, so they go into its working directory instead; a bare repository
// has none, so nothing is written then.
std::optional<String> default_file_directory(git_repository *repository, const std::optional<String> &discovered,
                                             const String &project_path)
{
    if (!discovered) {
        return project_path;
    }
    const char *workdir = git_repository_workdir(repository);
    if (workdir == nullptr) {
        return std::nullopt;
    }
    return String::utf8(workdir);
}

// Creates the repository at the selected path, or reopens the one that was
// discovered there. A discovered repository is opened rather than
// initialized: initializing reopens only a folder named .git, and would make
// a new, empty repository inside the directory of a bare repository, a linked
// worktree or a submodule.
int open_or_create_repository(git_repository **out, const Utf8Buffer &path, bool discovered)
{
    return discovered ? git_repository_open(out, path.get()) : git_repository_init(out, path.get(), 0);
}

} // namespace

bool GitPlugin::_initialize(const String &project_path)
{
    ERR_FAIL_COND_V_AT(source_file, empty_path_line, project_path == "", false);
    // Refused before libgit2 starts, so that a refused path changes nothing.
    const std::optional<Utf8Buffer> start = Utf8Buffer::of(project_path, "_initialize");
    if (!start) {
        return false;
    }

    if (start_libgit2() > 1) {
        WARN_PRINT_AT(source_file, multiple_instances_line, "Multiple libgit2 instances are running");
    }
    // libgit2 waits for a server without end unless told otherwise; the
    // bounds are process-wide, and each start sets them again from the
    // environment in force.
    if (check_git_result(apply_network_timeouts(), "_initialize", source_file, network_timeouts_line,
                         "Could not set the network timeouts", {})) {
        return false;
    }

    const std::optional<String> discovered = discover_repository(*start);
    if (discovered) {
        repository_path = *discovered;
        UtilityFunctions::print("Found a repository at " + repository_path + ".");
    } else {
        repository_path = project_path;
        UtilityFunctions::push_warning("Could not find any higher level repositories.");
    }
    UtilityFunctions::print("Selected repository path: " + repository_path + ".");

    const std::optional<Utf8Buffer> selected = Utf8Buffer::of(repository_path, "_initialize");
    if (!selected) {
        return false;
    }
    // A merge that a pull left pending belongs to the repository it was
    // made in; _commit reads the merge state from the repository itself.
    merge_commit_pending = false;
    if (check_git_result(open_or_create_repository(repository.out(), *selected, discovered.has_value()),
                         "_initialize", source_file, init_line, "Could not initialize repository", {})) {
        return false;
    }

    {
        // An unborn branch or a missing HEAD is a repository without commits.
        ReferenceHandle head;
        if (check_git_result(git_repository_head(head.out(), repository.get()), "_initialize", source_file, head_line,
                             "Could not get repository HEAD", {GIT_EUNBORNBRANCH, GIT_ENOTFOUND})) {
            return false;
        }
        if (!head) {
            if (const std::optional<String> directory =
                    default_file_directory(repository.get(), discovered, project_path)) {
                create_gitignore_and_gitattributes(*directory);
            }
        }
    }

    // libgit2's TLS layer trusts what the editor reports for the operating
    // system. libgit2 takes certificates from a file only, so they pass
    // through a file of their own in the project's editor folder, named from
    // the editor's entropy so that no two editors share one, and removed as
    // soon as libgit2 has read it.
    kelvo::OS *os = kelvo::OS::get_singleton();
    kelvo::ProjectSettings *settings = kelvo::ProjectSettings::get_singleton();
    if (os == nullptr || settings == nullptr) {
        UtilityFunctions::push_error("GitPlugin: the editor offers no OS or ProjectSettings singleton, so the "
                                     "system's CA certificates cannot be handed to libgit2.");
        return false;
    }
    const String bundle_path =
        settings->globalize_path("res://.kelvo/git-cas" + os->get_entropy(8).hex_encode() + ".crt");
    const Ref<FileAccess> bundle = FileAccess::open(bundle_path, FileAccess::WRITE_READ);
    if (bundle.is_null()) {
        return false;
    }
    bundle->store_buffer(os->get_system_ca_certificates().to_utf8_buffer());
    bundle->close();

    // libgit2 reads the file within this call, so it can go right after.
    const std::optional<Utf8Buffer> bundle_file = Utf8Buffer::of(bundle_path, "_initialize");
    const int loaded = bundle_file ? git_libgit2_opts(GIT_OPT_SET_SSL_CERT_LOCATIONS, bundle_file->get(),
                                                      static_cast<const char *>(nullptr))
                                   : -1;
    kelvo::DirAccess::remove_absolute(bundle_path);
    if (loaded != 0) {
        ERR_PRINT_AT(source_file, ca_bundle_line,
                     "GitPlugin: Failed to load CA bundle: " + bundle_path + ", error: " + String::num_int64(loaded));
    } else {
        UtilityFunctions::print("GitPlugin: Loaded system CA certificates");
    }
    return true;
}

// Each file is written only when it is missing, so a project's own files
// always win. The file object is released at the end of its block, which
// closes the file.
void GitPlugin::create_gitignore_and_gitattributes(const String &directory)
{
    const String gitignore_path = directory + "/.gitignore";
    if (!FileAccess::file_exists(gitignore_path)) {
        const Ref<FileAccess> file = FileAccess::open(gitignore_path, FileAccess::WRITE);
        ERR_FAIL_COND_AT(source_file, gitignore_line, file.is_null());
        file->store_string(text_of(default_gitignore));
    }

    const String gitattributes_path = directory + "/.gitattributes";
    if (!FileAccess::file_exists(gitattributes_path)) {
        const Ref<FileAccess> file = FileAccess::open(gitattributes_path, FileAccess::WRITE);
        ERR_FAIL_COND_AT(source_file, gitattributes_line, file.is_null());
        file->store_string(text_of(default_gitattributes));
    }
}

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
    // Anything but 0, a positive count of starts still open included, is
    // reported: only the last shut-down answers true.
    return !check_git_result(git_libgit2_shutdown(), "_shut_down", source_file, shut_down_line,
                             "Could not shutdown Git Plugin", {});
}
