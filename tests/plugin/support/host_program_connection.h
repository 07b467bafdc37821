#pragma once

#include "plugin_session.h"

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace kelvo::test {

// A host program started with --jsonl: one GitPlugin object in another
// process, driven one JSON line at a time. The program inherits this
// process's environment as it is when the connection is made (so HOME must be
// set before), and its standard error, where it shows what is printed outside
// calls. Ending the connection closes its input, which ends the program; an
// exit other than 0 fails the running test, since it means the plugin failed
// as it was unloaded. The connection is made once the program is ready for
// calls; a program that cannot start (exit code 3) throws from the constructor.
class HostProgramConnection {
public:
    // `command` starts the host with its plugin; --project, --ca-file and
    // --jsonl are added here.
    HostProgramConnection(const std::vector<std::string> &command, const std::filesystem::path &project_dir,
                          const std::filesystem::path &ca_file);
    ~HostProgramConnection();

    HostProgramConnection(const HostProgramConnection &) = delete;
    HostProgramConnection &operator=(const HostProgramConnection &) = delete;

    // Throws host::CallError when the program refuses the call (the message is
    // its "error"), and std::runtime_error when it answers nothing at all.
    CallOutcome call(std::string_view operation, const std::vector<host::Value> &arguments);

private:
    std::string read_line();
    // Closes the program's input and waits for its end; answers its status.
    int finish();

    pid_t pid_ = -1;
    int to_program_ = -1;
    int from_program_ = -1;
    std::string pending_;
};

} // namespace kelvo::test
