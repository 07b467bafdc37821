/*
 * Runs a host program as a child whose standard input and output are pipes, and exchanges one JSON
 * line per operation with it. The constructor adds the project, optional CA file and --jsonl
 * switches, spawns the program and sends an empty object, accepting the connection only once an
 * error answer comes back. call writes a request and parses the one line that read_line cuts from
 * buffered reads. finish closes the input, reaps the child and closes the output, and the
 * destructor fails the test on a nonzero exit or a signal.
 */
#include "host_program_connection.h"

#include "answer_json.h"
#include "process.h"
#include "process_spawn.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <stdexcept>
#include <sys/wait.h>
#include <system_error>
#include <unistd.h>

namespace kelvo::test {
namespace {

using nlohmann::ordered_json;

// Leaves -1 behind, so a second call on the same descriptor does nothing; finish and ~Pipe both
// depend on that.
void close_if_open(int &fd) noexcept
{
    if (fd >= 0) {
        close(fd);
        fd = -1;
    }
}

// Both ends of a pipe that is not inherited by later children.
struct Pipe {
    int read = -1;
    int write = -1;

    Pipe()
    {
        int fds[2];
        // O_CLOEXEC keeps both ends out of later children; the dup2 actions below still hand the
        // program its standard input and output, since dup2 clears the flag on the copy.
        if (pipe2(fds, O_CLOEXEC) != 0) {
            throw std::system_error(errno, std::generic_category(), "pipe2");
        }
        read = fds[0];
        write = fds[1];
    }
    ~Pipe()
    {
        close_if_open(read);
        close_if_open(write);
    }
    Pipe(const Pipe &) = delete;
    Pipe &operator=(const Pipe &) = delete;
};

void write_all(int fd, std::string_view text)
{
    // write may take only part of the text; the rest is sent again, and EINTR retries the same
    // write.
    while (!text.empty()) {
        const ssize_t written = write(fd, text.data(), text.size());
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw std::system_error(errno, std::generic_category(), "writing to the host program");
        }
        text.remove_prefix(static_cast<std::size_t>(written));
    }
}

} // namespace

HostProgramConnection::HostProgramConnection(const std::vector<std::string> &command,
                                             const std::filesystem::path &project_dir,
                                             const std::filesystem::path &ca_file)
{
    std::vector<std::string> argv = command;
    argv.insert(argv.end(), {"--project", project_dir.string()});
    if (!ca_file.empty()) {
        argv.insert(argv.end(), {"--ca-file", ca_file.string()});
    }
    argv.emplace_back("--jsonl");

    Pipe input;
    Pipe output;
    SpawnSetup setup({SIGPIPE});
    posix_spawn_file_actions_adddup2(setup.actions(), input.read, STDIN_FILENO);
    posix_spawn_file_actions_adddup2(setup.actions(), output.write, STDOUT_FILENO);
    pid_ = setup.spawn(argv, current_environment());
    // A program that ends early must show as a failed call, not kill the test.
    static const bool sigpipe_ignored = [] { return signal(SIGPIPE, SIG_IGN) != SIG_ERR; }();
    (void)sigpipe_ignored;
    // Moving the parent's ends out leaves the Pipes closing only the child's ends when the
    // constructor ends. Kept open here, those ends would stop the program from seeing end of input
    // and read_line from seeing end of output.
    std::swap(to_program_, input.write);
    std::swap(from_program_, output.read);

    // The program answers a line that names no operation without calling the
    // plugin, once its editor, the plugin and the object are made: until
    // then the project folder may not yet hold what the editor makes there,
    // which a test may be about to change.
    try {
        write_all(to_program_, "{}\n");
        if (!ordered_json::parse(read_line()).contains("error")) {
            throw std::runtime_error("the host program answered a line that names no operation");
        }
    } catch (...) {
        (void)finish();
        throw;
    }
}

int HostProgramConnection::finish()
{
    // Input is closed before waiting: the program ends on end of input, so waiting first would
    // block.
    close_if_open(to_program_);
    int status = 0;
    while (waitpid(pid_, &status, 0) < 0) {
        if (errno != EINTR) {
            ADD_FAILURE() << "cannot wait for the host program: " << std::system_category().message(errno);
            break;
        }
    }
    close_if_open(from_program_);
    return status;
}

HostProgramConnection::~HostProgramConnection()
{
    const int status = finish();
    // A failed waitpid leaves status 0, which reads as exit code 0, so only finish's own failure
    // is reported.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        ADD_FAILURE() << "the host program ended with "
                      << (WIFEXITED(status) ? "exit code " + std::to_string(WEXITSTATUS(status))
                                            : "signal " + std::to_string(WTERMSIG(status)));
    }
}

std::string HostProgramConnection::read_line()
{
    for (;;) {
        if (const std::size_t end = pending_.find('\n'); end != std::string::npos) {
            std::string line = pending_.substr(0, end);
            pending_.erase(0, end + 1);
            return line;
        }
        char buffer[65536];
        const ssize_t got = read(from_program_, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            throw std::runtime_error("the host program ended without answering");
        }
        pending_.append(buffer, static_cast<std::size_t>(got));
    }
}

CallOutcome HostProgramConnection::call(std::string_view operation, const std::vector<host::Value> &arguments)
{
    ordered_json request{{"call", operation}, {"args", ordered_json::array()}};
    for (const host::Value &argument : arguments) {
        request["args"].push_back(argument.to_json());
    }
    write_all(to_program_, request.dump() + "\n");

    const std::string line = read_line();
    const ordered_json answer = ordered_json::parse(line);
    CallOutcome outcome;
    // "output" must be present even in an error answer, since at throws without it; the records
    // read are dropped when the error is thrown.
    for (const ordered_json &record : answer.at("output")) {
        outcome.output.push_back(output_record_from_json(record));
    }
    if (const auto error = answer.find("error"); error != answer.end()) {
        throw host::CallError(error->get<std::string>());
    }
    outcome.result = answer_from_json(operation, answer.at("result"));
    return outcome;
}

} // namespace kelvo::test
