/*
 * Runs a program as a child process and collects its exit status and what it wrote, so tests can
 * check a program from the outside. The given input is written to a file in a fresh temporary
 * folder, and standard output and error go to files in the same folder. SpawnFiles holds the
 * actions that open these three files in the child before it starts. The child's environment is
 * the test's own environment merged with the overrides. After waitpid reports the child's end,
 * both output files are read back whole, and the TempFolder removes the folder when run_program
 * returns.
 */
#include "program_run.hpp"

#include "temp_folder.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <stdexcept>
#include <system_error>

extern char **environ;

namespace kelvo::host::test {

namespace {

// Standard input, output and error go through files, so that no pipe can
// fill up and stall either side.
class SpawnFiles {
public:
    // The actions must be initialised before any addopen call, and they are destroyed exactly once
    // in the destructor.
    SpawnFiles() { posix_spawn_file_actions_init(&actions_); }
    // Copying is deleted because two copies would both destroy the same actions in their
    // destructors.
    SpawnFiles(const SpawnFiles &) = delete;
    SpawnFiles &operator=(const SpawnFiles &) = delete;
    ~SpawnFiles() { posix_spawn_file_actions_destroy(&actions_); }

    void open(int descriptor, const std::string &path, int flags) {
        // The file is opened in the child, not here. The 0600 mode only matters when O_CREAT
        // creates the file.
        if (const int error = posix_spawn_file_actions_addopen(&actions_, descriptor, path.c_str(), flags, 0600)) {
            throw std::system_error(error, std::generic_category(), "posix_spawn_file_actions_addopen");
        }
    }
    const posix_spawn_file_actions_t *get() const noexcept { return &actions_; }

private:
    posix_spawn_file_actions_t actions_{};
};

// Entries without an '=' are dropped. The std::map lets an override replace a variable of the same
// name and sorts the result by name. For example, PATH is kept as it is, and
// KELVO_GIT_PASSWORD=pass is added or replaced.
std::vector<std::string> merged_environment(const std::map<std::string, std::string> &overrides) {
    std::map<std::string, std::string> variables;
    for (char **entry = environ; *entry != nullptr; ++entry) {
        const std::string text(*entry);
        const auto equals = text.find('=');
        if (equals != std::string::npos) {
            variables[text.substr(0, equals)] = text.substr(equals + 1);
        }
    }
    for (const auto &[name, value] : overrides) {
        variables[name] = value;
    }
    std::vector<std::string> merged;
    for (const auto &[name, value] : variables) {
        merged.push_back(name + "=" + value);
    }
    return merged;
}

// The pointers point into `texts`, which must outlive them and must not be resized while they are
// in use. The final nullptr ends the list, as argv and envp require.
std::vector<char *> pointers_to(std::vector<std::string> &texts) {
    std::vector<char *> pointers;
    for (auto &text : texts) {
        pointers.push_back(text.data());
    }
    pointers.push_back(nullptr);
    return pointers;
}

} // namespace

ProgramResult run_program(const std::vector<std::string> &arguments, const std::string &input,
                          const std::map<std::string, std::string> &environment) {
    const TempFolder folder("kelvo-host-run");
    const auto in_path = folder / "stdin";
    const auto out_path = folder / "stdout";
    const auto err_path = folder / "stderr";
    write_file(in_path, input);

    SpawnFiles files;
    files.open(0, in_path.string(), O_RDONLY);
    files.open(1, out_path.string(), O_WRONLY | O_CREAT | O_TRUNC);
    files.open(2, err_path.string(), O_WRONLY | O_CREAT | O_TRUNC);

    // The arguments are copied because pointers_to needs writable data, and the strings must
    // outlive the spawn.
    std::vector<std::string> argument_texts = arguments;
    std::vector<std::string> environment_texts = merged_environment(environment);
    const std::vector<char *> argv = pointers_to(argument_texts);
    const std::vector<char *> envp = pointers_to(environment_texts);

    pid_t child = 0;
    // posix_spawn does no PATH search, so argv[0] must be a path to the program.
    if (const int error = posix_spawn(&child, argv[0], files.get(), nullptr, argv.data(), envp.data())) {
        throw std::system_error(error, std::generic_category(), "posix_spawn " + arguments.at(0));
    }
    int status = 0;
    // An interrupted wait is retried. Any other failure throws, leaving no status to report.
    while (waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) {
            throw std::system_error(errno, std::generic_category(), "waitpid");
        }
    }
    ProgramResult result;
    // A child killed by a signal reports 128 plus the signal number, so signal 9 gives 137.
    result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    result.out = read_file(out_path);
    result.err = read_file(err_path);
    return result;
}

} // namespace kelvo::host::test
