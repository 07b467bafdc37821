/*
 * Runs child programs with pipes on their standard input and output, leaving standard error and
 * the environment as the benchmark's own. Child starts the program in a given folder; write_all
 * feeds it, and read_line and read_all share one pending_ buffer, so a line-wise exchange can be
 * followed by a full drain. finish closes input, drains output, waits and returns the exit status;
 * the destructor waits only if finish was never called. run_checked chains these for a single
 * command, and peak_kib_of reads a live process's peak resident size.
 */
#include "process.hpp"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace kelvo::bench {
namespace {

// errno is read when the message is built, so callers must leave it as the failing call set it.
[[noreturn]] void fail(const std::string &what) { throw std::runtime_error(what + ": " + std::strerror(errno)); }

// Sets the descriptor to -1, so closing twice is harmless.
void close_fd(int &fd) noexcept {
    if (fd >= 0) {
        ::close(fd);
        fd = -1;
    }
}

} // namespace

Child::Child(const std::vector<std::string> &arguments, const std::filesystem::path &directory) {
    int to_child[2];
    int from_child[2];
    // O_CLOEXEC keeps the benchmark's own pipe ends out of the child; the dup2 onto 0 and 1 gives
    // the child copies without that flag.
    if (::pipe2(to_child, O_CLOEXEC) != 0 || ::pipe2(from_child, O_CLOEXEC) != 0) {
        fail("pipe");
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, to_child[0], 0);
    posix_spawn_file_actions_adddup2(&actions, from_child[1], 1);
    posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());
    std::vector<char *> argv;
    for (const std::string &argument : arguments) {
        argv.push_back(const_cast<char *>(argument.c_str())); // posix_spawn does not change them
    }
    argv.push_back(nullptr);
    // posix_spawnp searches PATH for the first argument, and the child gets this process's
    // environment.
    const int spawned = posix_spawnp(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(to_child[0]);
    ::close(from_child[1]);
    // The parent closes the child's pipe ends so the child sees end of input once in_ closes, and
    // reads here end once the child exits.
    in_ = to_child[1];
    out_ = from_child[0];
    // posix_spawnp returns the error instead of setting errno, so it is copied into errno for
    // fail's message.
    if (spawned != 0) {
        errno = spawned;
        close_fd(in_);
        close_fd(out_);
        fail("cannot start " + arguments.front());
    }
}

// An unfinished child gets its input and output closed before the wait, so one still reading or
// writing can end.
Child::~Child() {
    if (pid_ > 0) {
        close_input();
        close_fd(out_);
        int status = 0;
        ::waitpid(pid_, &status, 0);
    }
    close_fd(out_);
}

// Repeats partial writes until every byte is written, and retries on EINTR.
void Child::write_all(std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(in_, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            fail("write to child");
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
}

// Returns one line without its newline and keeps any later bytes in pending_; at end of output or
// on a read error it returns false, leaving an unterminated tail in pending_.
bool Child::read_line(std::string &line) {
    for (;;) {
        if (const auto end = pending_.find('\n'); end != std::string::npos) {
            line.assign(pending_, 0, end);
            pending_.erase(0, end + 1);
            return true;
        }
        char buffer[65536];
        const ssize_t got = ::read(out_, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            return false;
        }
        pending_.append(buffer, static_cast<std::size_t>(got));
    }
}

// Starts with whatever read_line left in pending_ and reads until end of output.
std::string Child::read_all() {
    std::string all = std::move(pending_);
    pending_.clear();
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(out_, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            return all;
        }
        all.append(buffer, static_cast<std::size_t>(got));
    }
}

void Child::close_input() { close_fd(in_); }

// Output still unread is discarded; a child ended by a signal reports -1.
Finished Child::finish() {
    close_input();
    read_all();
    close_fd(out_);
    int status = 0;
    Finished finished;
    if (::waitpid(pid_, &status, 0) == pid_) {
        finished.exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    // Marks the child as reaped, so the destructor does not wait again.
    pid_ = -1;
    return finished;
}

std::int64_t peak_kib_of(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with("VmHWM:")) {
            // VmHWM is given in kB; stoll skips the spaces after the colon and stops at " kB". A
            // missing line gives 0.
            return std::stoll(line.substr(6));
        }
    }
    return 0;
}

// All input is written and closed before any output is read; a nonzero exit throws with the whole
// command line and its folder.
std::string run_checked(const std::vector<std::string> &arguments, const std::filesystem::path &directory,
                        std::string_view input) {
    Child child(arguments, directory);
    child.write_all(input);
    child.close_input();
    std::string output = child.read_all();
    const Finished finished = child.finish();
    if (finished.exit_status != 0) {
        std::string command;
        for (const std::string &argument : arguments) {
            command += (command.empty() ? "" : " ") + argument;
        }
        throw std::runtime_error("`" + command + "` failed in " + directory.string());
    }
    return output;
}

} // namespace kelvo::bench
