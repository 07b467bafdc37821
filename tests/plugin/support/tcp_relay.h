#pragma once

// Misbehaving network peers on 127.0.0.1, run by a thread of the test itself
// for as long as the object lives: a listener that never answers, and a relay
// in front of a real server that cuts the connections in the middle.
#include <atomic>
#include <cstddef>
#include <functional>
#include <thread>

namespace kelvo::test {

// A socket listening on a port of 127.0.0.1 that the kernel chose, served by
// a thread of its own for as long as the object lives. The thread is handed
// the listening socket and the read end of a pipe that becomes readable when
// the object ends; it must return then.
class ServingThread {
public:
    using Serve = std::function<void(int listener, int stop)>;

    explicit ServingThread(Serve serve);
    ~ServingThread();

    ServingThread(const ServingThread &) = delete;
    ServingThread &operator=(const ServingThread &) = delete;

    [[nodiscard]] int port() const noexcept { return port_; }

private:
    int listener_ = -1;
    int stop_[2] = {-1, -1};
    int port_ = 0;
    std::thread thread_;
};

// Accepts every connection and then neither reads nor writes a byte: a
// server that has hung. Connections stay open until the object ends.
class SilentListener {
public:
    SilentListener();
    ~SilentListener();

    SilentListener(const SilentListener &) = delete;
    SilentListener &operator=(const SilentListener &) = delete;

    [[nodiscard]] int port() const noexcept { return serving_.port(); }
    // How many connections it accepted so far.
    [[nodiscard]] int accepted() const noexcept { return accepted_.load(); }

private:
    void serve(int listener, int stop) noexcept;

    std::atomic<int> accepted_{0};
    ServingThread serving_; // last: its thread uses the members above
};

// Forwards connections to 127.0.0.1:server_port both ways, until it has
// passed `client_bytes` bytes from its clients to the server (over all
// connections together); then it closes every connection at once, as a
// server that dies would, and closes each later one as soon as it arrives.
class CuttingRelay {
public:
    CuttingRelay(int server_port, std::size_t client_bytes);
    ~CuttingRelay();

    CuttingRelay(const CuttingRelay &) = delete;
    CuttingRelay &operator=(const CuttingRelay &) = delete;

    [[nodiscard]] int port() const noexcept { return serving_.port(); }
    // Whether the relay has cut the connections.
    [[nodiscard]] bool cut() const noexcept { return cut_.load(); }

private:
    void serve(int listener, int stop) noexcept;

    int server_port_;
    std::size_t client_bytes_;
    std::atomic<bool> cut_{false};
    ServingThread serving_; // last: its thread uses the members above
};

} // namespace kelvo::test
