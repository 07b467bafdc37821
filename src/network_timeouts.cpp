/*
 * Picks the network bounds, either the defaults or the environment value for both, and hands them
 * to libgit2 with the connect bound first; apply_network_timeouts stops at the first option that
 * fails.
 */
#include "network_timeouts.h"

#include <git2.h>

#include <charconv>
#include <cstdlib>
#include <cstring>

NetworkTimeouts network_timeouts() noexcept
{
    NetworkTimeouts bounds{default_connect_timeout_ms, default_server_timeout_ms};
    const char *text = std::getenv(network_timeout_variable);
    if (text == nullptr) {
        return bounds;
    }
    const char *end = text + std::strlen(text);
    int milliseconds = 0;
    // Only a parse of the whole text counts: "15000x" stops at "x", short of end, and "9999999999"
    // overflows, so both keep the defaults.
    const auto [stop, error] = std::from_chars(text, end, milliseconds);
    // 0 would mean no bound at all to libgit2: never taken from outside.
    if (error == std::errc{} && stop == end && milliseconds > 0) {
        bounds = {milliseconds, milliseconds};
    }
    return bounds;
}

int apply_network_timeouts() noexcept
{
    const NetworkTimeouts bounds = network_timeouts();
    const int connect = git_libgit2_opts(GIT_OPT_SET_SERVER_CONNECT_TIMEOUT, bounds.connect_ms);
    if (connect != 0) {
        return connect;
    }
    return git_libgit2_opts(GIT_OPT_SET_SERVER_TIMEOUT, bounds.server_ms);
}
