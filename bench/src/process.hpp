// Child processes of the benchmark: the git command line and kelvo-host,
// started with pipes and waited for with their resource use.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

namespace kelvo::bench {

struct Finished {
    int exit_status = -1; // the exit code, or -1 after a signal
};

// A started child whose standard input and output are pipes to this process;
// its standard error is this process's. The destructor waits for a child
// still running after closing its input.
class Child {
public:
    Child(const std::vector<std::string> &arguments, const std::filesystem::path &directory);
    Child(const Child &) = delete;
    Child &operator=(const Child &) = delete;
    ~Child();

    void write_all(std::string_view bytes);
    // The next line without its '\n'; false at the end of the output.
    bool read_line(std::string &line);
    // Everything the child writes until it closes its output.
    std::string read_all();
    void close_input();
    pid_t pid() const noexcept { return pid_; }
    // Closes the input, reads to the end and waits.
    Finished finish();

private:
    pid_t pid_ = -1;
    int in_ = -1;
    int out_ = -1;
    std::string pending_;
};

// The peak resident memory of a running process since it executed its
// program, in KiB; 0 when it cannot be read.
std::int64_t peak_kib_of(pid_t pid);

// Runs the command to its end with no input; throws when it fails.
std::string run_checked(const std::vector<std::string> &arguments, const std::filesystem::path &directory,
                        std::string_view input = {});

} // namespace kelvo::bench
