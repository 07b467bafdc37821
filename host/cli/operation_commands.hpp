// One readable subcommand per operation of the provider.
#pragma once

#include <kelvo_host/value.hpp>

#include <CLI/CLI.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kelvo::host::cli {

// The one operation a subcommand asks for, with its arguments.
struct OperationRequest {
    std::string operation;
    std::vector<Value> arguments;
};

class OperationCommands {
public:
    // Adds the subcommands; `app` must outlive this object's use.
    explicit OperationCommands(CLI::App &app);
    OperationCommands(const OperationCommands &) = delete;
    OperationCommands &operator=(const OperationCommands &) = delete;

    // After parsing: the chosen subcommand's request, if one was chosen.
    const std::optional<OperationRequest> &request() const noexcept { return request_; }

private:
    void add_path_command(CLI::App &app, const char *name, const char *operation, const char *description);
    void add_name_command(CLI::App &parent, const char *name, const char *operation, const char *description,
                          const char *argument_help);
    void choose(std::string operation, std::vector<Value> arguments);

    std::optional<OperationRequest> request_;
    // What the subcommands' arguments are parsed into.
    std::string path_;
    std::string text_;
    std::string name_;
    std::string url_;
    std::string area_ = "unstaged";
    std::string text_file_ = "-";
    std::int64_t count_ = 10;
    bool force_ = false;
};

} // namespace kelvo::host::cli
