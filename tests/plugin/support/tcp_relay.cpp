/*
 * Provides misbehaving loopback peers that run on a background thread. ServingThread owns the
 * listening socket, a stop pipe and the thread; SilentListener and CuttingRelay each supply the
 * loop that thread runs. On destruction a byte is written to the pipe and the thread is joined
 * before any descriptor is closed, so every serve loop must watch the stop descriptor and return.
 * Values read by the test thread while the loop runs are atomic.
 */
#include "tcp_relay.h"

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <system_error>
#include <unistd.h>
#include <algorithm>
#include <cstdint>
#include <vector>

namespace kelvo::test {
namespace {

sockaddr_in loopback_address(int port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    // Port 0 lets the kernel choose a free port at bind.
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

[[noreturn]] void fail(const char *what) { throw std::system_error(errno, std::generic_category(), what); }

// A listening socket on a port of 127.0.0.1 that the kernel chooses; answers
// the socket and sets the port.
int listen_on_loopback(int &port)
{
    const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listener < 0) {
        fail("socket");
    }
    sockaddr_in address = loopback_address(0);
    socklen_t length = sizeof address;
    if (bind(listener, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0 ||
        listen(listener, 16) != 0 || getsockname(listener, reinterpret_cast<sockaddr *>(&address), &length) != 0) {
        // errno is saved across close, which could overwrite it before fail reads it.
        const int error = errno;
        close(listener);
        errno = error;
        fail("listen on 127.0.0.1");
    }
    port = ntohs(address.sin_port);
    return listener;
}

// Entries still at -1 are skipped, so this also serves a partly built ServingThread.
void close_all(int listener, const int (&stop)[2])
{
    for (const int fd : {listener, stop[0], stop[1]}) {
        if (fd >= 0) {
            close(fd);
        }
    }
}

} // namespace

// ---------------------------------------------------------------- ServingThread

ServingThread::ServingThread(Serve serve)
{
    listener_ = listen_on_loopback(port_);
    if (pipe2(stop_, O_CLOEXEC) != 0) {
        const int error = errno;
        close_all(listener_, stop_);
        errno = error;
        fail("pipe2");
    }
    try {
        // The lambda copies the descriptors, so the thread never reads this object's fields.
        thread_ = std::thread([serve = std::move(serve), listener = listener_, stop = stop_[0]] { serve(listener, stop); });
    } catch (...) {
        // A throwing constructor runs no destructor, so the descriptors are closed here.
        close_all(listener_, stop_);
        throw;
    }
}

ServingThread::~ServingThread()
{
    const char byte = 0;
    // The thread only needs the pipe to become readable.
    [[maybe_unused]] const ssize_t written = write(stop_[1], &byte, 1);
    // The join comes before closing, so the thread never polls a closed descriptor.
    thread_.join();
    close_all(listener_, stop_);
}

// ---------------------------------------------------------------- SilentListener

SilentListener::SilentListener() : serving_([this](int listener, int stop) { serve(listener, stop); }) {}

SilentListener::~SilentListener() = default;

void SilentListener::serve(int listener, int stop) noexcept
{
    // Accepted connections are kept open and never touched until stop, so a client sees a
    // connection that never answers.
    std::vector<int> held;
    for (;;) {
        pollfd fds[2] = {{stop, POLLIN, 0}, {listener, POLLIN, 0}};
        if (poll(fds, 2, -1) < 0 && errno != EINTR) {
            break;
        }
        if ((fds[0].revents & POLLIN) != 0) {
            break;
        }
        if ((fds[1].revents & POLLIN) != 0) {
            const int connection = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (connection >= 0) {
                held.push_back(connection);
                ++accepted_;
            }
        }
    }
    for (const int connection : held) {
        close(connection);
    }
}

// ---------------------------------------------------------------- CuttingRelay

CuttingRelay::CuttingRelay(int server_port, std::size_t client_bytes)
    : server_port_(server_port),
      client_bytes_(client_bytes),
      serving_([this](int listener, int stop) { serve(listener, stop); })
{
}

CuttingRelay::~CuttingRelay() = default;

void CuttingRelay::serve(int listener, int stop) noexcept
{
    struct Pair {
        int client;
        int server;
    };
    std::vector<Pair> pairs;
    // Counts client-to-server bytes over all connections together.
    std::size_t forwarded = 0;
    // Setting cut_ also makes later connections close as soon as they are accepted.
    const auto cut_everything = [&pairs, this] {
        for (const Pair &pair : pairs) {
            close(pair.client);
            close(pair.server);
        }
        pairs.clear();
        cut_ = true;
    };

    for (;;) {
        // Layout: stop at 0, listener at 1, then pair i's client at 2+2i and server at 3+2i; for
        // example, pair 1 uses 4 and 5.
        std::vector<pollfd> fds = {{stop, POLLIN, 0}, {listener, POLLIN, 0}};
        for (const Pair &pair : pairs) {
            fds.push_back({pair.client, POLLIN, 0});
            fds.push_back({pair.server, POLLIN, 0});
        }
        if (poll(fds.data(), fds.size(), -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            break;
        }
        if ((fds[0].revents & POLLIN) != 0) {
            break;
        }
        // Only the pairs polled above have their events in `fds`.
        const std::size_t polled = pairs.size();
        if ((fds[1].revents & POLLIN) != 0) {
            const int client = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (client >= 0) {
                // After the cut no server socket is made, so the new client is closed below.
                const int server = cut_ ? -1 : socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
                const sockaddr_in address = loopback_address(server_port_);
                // If the server cannot be reached, the client is closed at once.
                if (server >= 0 &&
                    connect(server, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0) {
                    pairs.push_back({client, server});
                } else {
                    if (server >= 0) {
                        close(server);
                    }
                    close(client);
                }
            }
        }
        // Forward what arrived; a pair ends when either side closes.
        std::vector<Pair> open;
        for (std::size_t i = 0; i < pairs.size(); ++i) {
            const Pair pair = pairs[i];
            bool ended = false;
            for (const bool from_client : {true, false}) {
                if (i >= polled) {
                    break;
                }
                const pollfd &ready = fds[2 + 2 * i + (from_client ? 0 : 1)];
                // Once the limit is reached, client data is left unread, but server data is still
                // forwarded.
                if (ended || (ready.revents & (POLLIN | POLLHUP | POLLERR)) == 0 ||
                    (from_client && forwarded >= client_bytes_)) {
                    continue;
                }
                char buffer[16384];
                // Caps the read so that the total never exceeds client_bytes_; for example, with a
                // limit of 100 and 90 already forwarded, at most 10 bytes are read.
                const std::size_t want = from_client ? std::min(sizeof buffer, client_bytes_ - forwarded)
                                                     : sizeof buffer;
                const ssize_t got = read(from_client ? pair.client : pair.server, buffer, want);
                // End-of-file or an error on either side ends both directions of the pair.
                if (got <= 0) {
                    ended = true;
                    break;
                }
                const int to = from_client ? pair.server : pair.client;
                for (ssize_t sent = 0; sent < got && !ended;) {
                    // MSG_NOSIGNAL turns a send to a closed peer into an error instead of SIGPIPE.
                    const ssize_t n = send(to, buffer + sent, static_cast<std::size_t>(got - sent), MSG_NOSIGNAL);
                    ended = n <= 0;
                    sent += n > 0 ? n : 0;
                }
                if (from_client) {
                    forwarded += static_cast<std::size_t>(got);
                }
            }
            if (ended) {
                close(pair.client);
                close(pair.server);
            } else {
                open.push_back(pair);
            }
        }
        pairs = open;
        // With client_bytes_ 0 this cuts on the first wakeup that is not a stop.
        if (forwarded >= client_bytes_) {
            cut_everything();
        }
    }
    // Pairs still open when stop arrives are closed here.
    for (const Pair &pair : pairs) {
        close(pair.client);
        close(pair.server);
    }
}

} // namespace kelvo::test
