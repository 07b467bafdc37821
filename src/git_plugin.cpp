#include "git_plugin.h"

#include "library_lifetime.h"

#include <kelvo/utility_functions.hpp>

#include <algorithm>

using kelvo::String;

GitPlugin::GitPlugin()
{
    // Each kind of change has its working-tree flag and its index flag; the
    // conflict flag stands alone.
    status_change_map.reserve(11);
    status_change_map.emplace(GIT_STATUS_WT_NEW, CHANGE_TYPE_NEW);
    status_change_map.emplace(GIT_STATUS_INDEX_NEW, CHANGE_TYPE_NEW);
    status_change_map.emplace(GIT_STATUS_WT_MODIFIED, CHANGE_TYPE_MODIFIED);
    status_change_map.emplace(GIT_STATUS_INDEX_MODIFIED, CHANGE_TYPE_MODIFIED);
    status_change_map.emplace(GIT_STATUS_WT_RENAMED, CHANGE_TYPE_RENAMED);
    status_change_map.emplace(GIT_STATUS_INDEX_RENAMED, CHANGE_TYPE_RENAMED);
    status_change_map.emplace(GIT_STATUS_WT_DELETED, CHANGE_TYPE_DELETED);
    status_change_map.emplace(GIT_STATUS_INDEX_DELETED, CHANGE_TYPE_DELETED);
    status_change_map.emplace(GIT_STATUS_WT_TYPECHANGE, CHANGE_TYPE_TYPECHANGE);
    status_change_map.emplace(GIT_STATUS_INDEX_TYPECHANGE, CHANGE_TYPE_TYPECHANGE);
    status_change_map.emplace(GIT_STATUS_CONFLICTED, CHANGE_TYPE_UNMERGED);
}

// The fields end in reverse order: the map, the repository path, the
// repository (released with git_repository_free when held), the credentials.
// libgit2 stays started: only _shut_down shuts it down. The starts this object
// still holds end with the library, so that nothing of libgit2 is left behind
// at unload.
GitPlugin::~GitPlugin() { keep_libgit2_starts_until_unload(libgit2_starts); }

String GitPlugin::_get_vcs_name() { return "Git"; }

void GitPlugin::_set_credentials(const String &username, const String &password, const String &ssh_public_key_path,
                                 const String &ssh_private_key_path, const String &ssh_passphrase)
{
    credentials.username = username;
    credentials.password = password;
    credentials.ssh_public_key_path = ssh_public_key_path;
    credentials.ssh_private_key_path = ssh_private_key_path;
    credentials.ssh_passphrase = ssh_passphrase;
}

int GitPlugin::start_libgit2()
{
    const int started = git_libgit2_init();
    ++libgit2_starts;
    return started;
}

bool GitPlugin::require_libgit2(const char *operation) const
{
    if (libgit2_starts > 0) {
        return true;
    }
    kelvo::UtilityFunctions::push_error(
        "GitPlugin: ", operation,
        " was called while libgit2 is not started, before _initialize or after _shut_down. "
        "Initialize the plugin with the project folder first.");
    return false;
}

int GitPlugin::reload_index(git_index *index) { return git_index_read(index, 0); }

int GitPlugin::reload_index(git_repository *repository)
{
    // Without an open repository there is no index to reload: the
    // operation's own call reports that with libgit2's words for it.
    if (repository == nullptr) {
        return 0;
    }
    IndexHandle index;
    const int got = git_repository_index(index.out(), repository);
    return got != 0 ? got : reload_index(index.get());
}

namespace {

bool is_ignored(std::int32_t code, std::initializer_list<std::int32_t> ignored)
{
    return std::find(ignored.begin(), ignored.end(), code) != ignored.end();
}

} // namespace

bool GitPlugin::check_git_result(std::int32_t code, const char *operation, const char *file, std::int32_t line,
                                 const char *message, std::initializer_list<std::int32_t> ignored)
{
    if (code == 0 || is_ignored(code, ignored)) {
        return false;
    }
    report_git_failure(code, operation, file, line, String::utf8(message));
    return true;
}

bool GitPlugin::check_git_result(std::int32_t code, const char *operation, const char *file, std::int32_t line,
                                 const String &message, std::initializer_list<std::int32_t> ignored)
{
    if (code == 0 || is_ignored(code, ignored)) {
        return false;
    }
    report_git_failure(code, operation, file, line, message);
    return true;
}

void GitPlugin::report_git_failure(std::int32_t code, const char *operation, const char *file, std::int32_t line,
                                   const String &message)
{
    String text = message + ".";
    // libgit2 keeps its last error per thread and never clears it here, so a
    // call that records none shows the text of an earlier failure again.
    const git_error *last = git_error_last();
    if (last != nullptr && last->message != nullptr) {
        text += String(" Error ") + String::num_int64(code) + ": " + String::utf8(last->message);
    }
    kelvo::UtilityFunctions::push_error("GitPlugin: ", text, " in ", String(file), ":", String(operation), "#L", line);
}
