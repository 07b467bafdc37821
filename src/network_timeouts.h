#pragma once

// Bounds on every wait of a network operation, so that a server that never
// answers, or stops in the middle, cannot hold the editor's thread for ever.
//
// Both bounds are libgit2's, process-wide, and apply to every transport
// (git://, http://, https://, ssh://): the connect bound to opening a TCP
// connection, the server bound to each single wait for the server to send
// or take data. The server bound is a bound on silence, not on the whole
// transfer: a slow transfer that keeps moving is never cut, however long it
// takes (README.md gives the figures behind the defaults).

// Opening a connection: 30 seconds.
inline constexpr int default_connect_timeout_ms = 30'000;
// One wait for the server to send or take data: 300 seconds. A push writes
// its whole pack into the system's buffers and then waits for the server's
// verdict, in silence, until the last byte got through: up to 6 MB in flight
// on Linux (bench/network-bounds.sh), so at 300 seconds a link of 20 KB/s
// still finishes.
inline constexpr int default_server_timeout_ms = 300'000;

// The environment variable that sets both bounds at once, in milliseconds
// (a whole number from 1 to 2147483647; any other value leaves the
// defaults). Meant for tests and for networks slower than the defaults allow.
inline constexpr const char *network_timeout_variable = "KELVO_GIT_NETWORK_TIMEOUT_MS";

struct NetworkTimeouts {
    int connect_ms;
    int server_ms;
};

// The bounds in force: the defaults, or the environment variable's value for
// both.
NetworkTimeouts network_timeouts() noexcept;

// Hands the bounds to libgit2, which must be started; answers libgit2's result
// (0, or the first failure).
int apply_network_timeouts() noexcept;
