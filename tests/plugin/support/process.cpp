/*
 * Runs a program as a child process with its standard input, output and error connected to pipes,
 * feeds it the given input, collects both outputs and then waits for its exit status. Fd owns one
 * descriptor and closes it when reset or destroyed. make_pipe hands out both ends as Fds with
 * close-on-exec set, so only the copies duplicated onto descriptors 0, 1 and 2 reach the child.
 * run_process starts the child through SpawnSetup and closes the parent's copies of the child's
 * ends. It then runs one poll loop until both output pipes have closed, and only after that reaps
 * the child.
 */
#include "process.h"
#include "process_spawn.h"

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdexcept>
#include <sys/wait.h>
#include <system_error>
#include <unistd.h>

// Read directly by current_environment, which copies each entry up to the terminating null
// pointer.
extern char **environ;

namespace kelvo::test {
namespace {

// One end of a pipe, closed when it goes out of scope.
class Fd {
public:
    Fd() = default;
    explicit Fd(int fd) : fd_(fd) {}
    Fd(const Fd &) = delete;
    Fd &operator=(const Fd &) = delete;
    Fd(Fd &&other) noexcept : fd_(other.release()) {}
    // Moving into an Fd closes the descriptor it held; a self-move keeps its descriptor, because
    // release empties the Fd before reset looks at it.
    Fd &operator=(Fd &&other) noexcept
    {
        reset(other.release());
        return *this;
    }
    ~Fd() { reset(); }

    [[nodiscard]] int get() const noexcept { return fd_; }
    int release() noexcept
    {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }
    // Closes the held descriptor, if any, and takes `fd`; -1 means empty.
    void reset(int fd = -1) noexcept
    {
        if (fd_ >= 0) {
            close(fd_);
        }
        fd_ = fd;
    }

private:
    int fd_ = -1;
};

struct Pipe {
    Fd read;
    Fd write;
};

Pipe make_pipe()
{
    int fds[2];
    // O_CLOEXEC keeps these ends out of every spawned child; the child's descriptors 0 to 2 made
    // by dup2 do not carry the flag.
    if (pipe2(fds, O_CLOEXEC) != 0) {
        throw std::system_error(errno, std::generic_category(), "pipe2");
    }
    return Pipe{Fd(fds[0]), Fd(fds[1])};
}

} // namespace

std::vector<std::string> current_environment()
{
    std::vector<std::string> entries;
    for (char **entry = environ; *entry != nullptr; ++entry) {
        entries.emplace_back(*entry);
    }
    return entries;
}

ProcessResult run_process(const std::vector<std::string> &argv, const ProcessOptions &options)
{
    if (argv.empty()) {
        throw std::invalid_argument("run_process: no program given");
    }
    Pipe in = make_pipe();
    Pipe out = make_pipe();
    Pipe err = make_pipe();

    // A child must not inherit a test's ignored or blocked signals.
    SpawnSetup setup({SIGPIPE});
    posix_spawn_file_actions_adddup2(setup.actions(), in.read.get(), STDIN_FILENO);
    posix_spawn_file_actions_adddup2(setup.actions(), out.write.get(), STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(setup.actions(), err.write.get(), STDERR_FILENO);
    if (!options.working_directory.empty()) {
        posix_spawn_file_actions_addchdir_np(setup.actions(), options.working_directory.c_str());
    }
    // An empty environment in the options means "inherit this process's", so a child cannot be
    // started with no variables at all.
    const pid_t pid =
        setup.spawn(argv, options.environment.empty() ? current_environment() : options.environment);
    // The parent must drop its copies of the child's ends; with out.write or err.write still open
    // here, the read ends would never report end-of-file and the loop would not finish.
    in.read.reset();
    out.write.reset();
    err.write.reset();
    // Non-blocking, so that a large input never stalls the loop below, and a
    // child that exits without reading its input must not kill the test with SIGPIPE.
    fcntl(in.write.get(), F_SETFL, O_NONBLOCK);
    // Runs once per process and leaves SIGPIPE ignored in the whole test process, so writing to a
    // child that has exited fails with EPIPE instead of ending the test.
    static const bool sigpipe_ignored = [] { return signal(SIGPIPE, SIG_IGN) != SIG_ERR; }();
    (void)sigpipe_ignored;

    // Feed the input and drain both outputs together, so that a child that
    // writes much to one stream never blocks while we wait on another.
    ProcessResult result;
    std::string_view pending = options.input;
    if (pending.empty()) {
        // With no input the child sees end-of-file on its first read.
        in.write.reset();
    }
    char buffer[65536];
    // The loop ends only when both outputs are closed; input still pending then is dropped by the
    // reset after the loop.
    while (out.read.get() >= 0 || err.read.get() >= 0) {
        // Reset streams hold -1, which poll ignores, leaving their revents at 0.
        pollfd fds[3] = {{out.read.get(), POLLIN, 0}, {err.read.get(), POLLIN, 0}, {in.write.get(), POLLOUT, 0}};
        if (poll(fds, 3, -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw std::system_error(errno, std::generic_category(), "poll");
        }
        // Any event, including POLLERR or POLLHUP once the child has closed its input, leads to a
        // write, whose error then closes the pipe.
        if (fds[2].revents != 0) {
            const ssize_t written = write(in.write.get(), pending.data(), pending.size());
            if (written > 0) {
                pending.remove_prefix(static_cast<size_t>(written));
            }
            // EAGAIN or EINTR keeps the pipe for another round; any other error, such as EPIPE,
            // gives up the rest of the input.
            if ((written < 0 && errno != EAGAIN && errno != EINTR) || pending.empty()) {
                in.write.reset();
            }
        }
        Fd *streams[2] = {&out.read, &err.read};
        std::string *targets[2] = {&result.out, &result.err};
        for (int i = 0; i < 2; ++i) {
            if (fds[i].revents == 0) {
                continue;
            }
            const ssize_t got = read(streams[i]->get(), buffer, sizeof buffer);
            if (got > 0) {
                targets[i]->append(buffer, static_cast<size_t>(got));
            } else if (got == 0 || errno != EINTR) {
                streams[i]->reset();
            }
        }
    }
    in.write.reset();

    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) {
            throw std::system_error(errno, std::generic_category(), "waitpid");
        }
    }
    // For example, exit(3) gives 3 and a kill by SIGKILL (9) gives 137.
    result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return result;
}

} // namespace kelvo::test
