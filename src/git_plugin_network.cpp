// Fetch and push: _fetch, _push, and the fetch options that _pull shares.
#include "callbacks.h"
#include "fetch_options.h"
#include "git_plugin.h"
#include "network_messages.h"
#include "utf8_buffer.h"

#include <kelvo/utility_functions.hpp>

using kelvo::String;
using kelvo::UtilityFunctions;

namespace {

// The lines that the reports of this file carry; the user sees them.
constexpr std::int32_t fetch_lookup_line = 403;
constexpr std::int32_t fetch_connect_line = 414;
constexpr std::int32_t fetch_line = 418;
constexpr std::int32_t push_lookup_line = 524;
constexpr std::int32_t push_connect_line = 536;
constexpr std::int32_t push_line = 546;

// libgit2's defaults (one packing thread, no proxy) with the operation's
// remote callbacks.
git_push_options push_options_with(const git_remote_callbacks &callbacks) noexcept
{
    git_push_options options = GIT_PUSH_OPTIONS_INIT;
    options.callbacks = callbacks;
    return options;
}

} // namespace

git_fetch_options fetch_options_with(const git_remote_callbacks &callbacks) noexcept
{
    git_fetch_options options = GIT_FETCH_OPTIONS_INIT;
    options.callbacks = callbacks;
    return options;
}

// Connecting first, apart from the transfer, lets a refused credential fail
// with the message that points the user at the credentials. The remote handle
// ends any connection still open when it is released, on every road.
void GitPlugin::_fetch(const String &remote)
{
    if (!require_libgit2("_fetch")) {
        return;
    }
    const std::optional<Utf8Buffer> remote_name = Utf8Buffer::of(remote, "_fetch");
    if (!remote_name) {
        return;
    }
    UtilityFunctions::print("GitPlugin: Performing fetch from ", remote);

    RemoteHandle found;
    if (check_git_result(git_remote_lookup(found.out(), repository.get(), remote_name->get()), "_fetch",
                         source_file, fetch_lookup_line, remote_lookup_message(remote), {})) {
        return;
    }

    RemoteExchange exchange(credentials);
    const git_remote_callbacks callbacks = make_remote_callbacks(exchange);
    if (check_git_result(git_remote_connect(found.get(), GIT_DIRECTION_FETCH, &callbacks, nullptr, nullptr), "_fetch",
                         source_file, fetch_connect_line, remote_connect_message(remote), {})) {
        return;
    }

    // No refspecs: the remote's configured fetch refspecs.
    const git_fetch_options options = fetch_options_with(callbacks);
    if (check_git_result(git_remote_fetch(found.get(), nullptr, &options, "fetch"), "_fetch", source_file, fetch_line,
                         "Could not fetch data from remote", {})) {
        return;
    }
    UtilityFunctions::print("GitPlugin: Fetch ended");
}

void GitPlugin::_push(const String &remote, bool force)
{
    if (!require_libgit2("_push")) {
        return;
    }
    const std::optional<Utf8Buffer> remote_name = Utf8Buffer::of(remote, "_push");
    if (!remote_name) {
        return;
    }
    UtilityFunctions::print("GitPlugin: Performing push to ", remote);

    RemoteHandle found;
    if (check_git_result(git_remote_lookup(found.out(), repository.get(), remote_name->get()), "_push",
                         source_file, push_lookup_line, remote_lookup_message(remote), {})) {
        return;
    }

    RemoteExchange exchange(credentials);
    const git_remote_callbacks callbacks = make_remote_callbacks(exchange);
    if (check_git_result(git_remote_connect(found.get(), GIT_DIRECTION_PUSH, &callbacks, nullptr, nullptr), "_push",
                         source_file, push_connect_line, remote_connect_message(remote), {})) {
        return;
    }

    // No destination: the remote's branch of the same name. Without a current
    // branch the refspec ends in "refs/heads/", which libgit2 refuses and the
    // push check reports.
    const String branch = _get_current_branch_name();
    const std::optional<Utf8Buffer> refspec = Utf8Buffer::of(String(force ? "+" : "") + "refs/heads/" + branch, "_push");
    if (!refspec) {
        return;
    }
    char *refspec_text = const_cast<char *>(refspec->get()); // git_strarray is not const; libgit2 only reads it
    const git_strarray refspecs{&refspec_text, 1};

    const git_push_options options = push_options_with(callbacks);
    if (check_git_result(git_remote_push(found.get(), &refspecs, &options), "_push", source_file, push_line,
                         "Failed to push", {})) {
        return;
    }
    // libgit2 counts a push whose references the remote refused as done; the
    // remote did not move, and the user must not be told otherwise.
    if (!exchange.refused_references.empty()) {
        for (const RefusedReference &refused : exchange.refused_references) {
            UtilityFunctions::push_error("GitPlugin: The remote refused to update ", String::utf8(refused.name.c_str()),
                                         ": ", String::utf8(refused.reason.c_str()));
        }
        return;
    }
    UtilityFunctions::print("GitPlugin: Push ended");
}
