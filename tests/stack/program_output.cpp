/*
 * Runs a program in a forked child with its standard output piped back, reads the pipe to its end,
 * then waits for the child and keeps its exit status; lines_of splits that text into lines for
 * callers that scan it.
 */
#include "program_output.h"

#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <sstream>

namespace kelvo::stack_tests {

ProgramOutput run_program(const std::vector<std::string> &argv) {
    ProgramOutput result;
    // Built before the fork: the child may only make async-signal-safe calls.
    std::vector<char *> arguments;
    arguments.reserve(argv.size() + 1);
    for (const std::string &argument : argv) {
        arguments.push_back(const_cast<char *>(argument.c_str()));
    }
    arguments.push_back(nullptr);

    std::array<int, 2> pipe_ends{};
    // An empty argv or a failed pipe returns the default result: exit_code -1 and no output.
    if (argv.empty() || pipe(pipe_ends.data()) != 0) {
        return result;
    }
    const pid_t child = fork();
    if (child < 0) {
        close(pipe_ends[0]);
        close(pipe_ends[1]);
        return result;
    }
    if (child == 0) {
        dup2(pipe_ends[1], STDOUT_FILENO);
        close(pipe_ends[0]);
        close(pipe_ends[1]);
        execvp(arguments[0], arguments.data());
        // Reached only when execvp fails, for example when the program is not on PATH.
        _exit(127);
    }
    // The parent closes its write end so that read returns 0 once the child exits; otherwise the
    // loop below would never see end of file.
    close(pipe_ends[1]);
    std::array<char, 4096> buffer{};
    for (;;) {
        const ssize_t got = read(pipe_ends[0], buffer.data(), buffer.size());
        if (got > 0) {
            result.standard_output.append(buffer.data(), static_cast<std::size_t>(got));
        } else if (got == 0 || errno != EINTR) {
            break;
        }
    }
    close(pipe_ends[0]);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    // A child ended by a signal reports -1.
    result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

std::vector<std::string> lines_of(const std::string &text) {
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) {
        lines.push_back(line);
    }
    return lines;
}

}  // namespace kelvo::stack_tests
