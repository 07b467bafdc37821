// What the editor shows: its output, warnings and errors, in order.
#pragma once

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kelvo::host {

enum class OutputType { print, warning, error };

// "print", "warning" or "error".
std::string_view to_string(OutputType type) noexcept;

// Where a located report comes from, as the extension states it.
struct SourceLocation {
    std::string function;
    std::string file;
    std::int32_t line = 0;

    friend bool operator==(const SourceLocation &, const SourceLocation &) = default;
};

struct OutputRecord {
    OutputType type = OutputType::print;
    std::string text;
    // Present for print_error and print_warning, absent for print,
    // push_warning and push_error.
    std::optional<SourceLocation> location;

    friend bool operator==(const OutputRecord &, const OutputRecord &) = default;
};

// {"type", "text"} plus "function", "file" and "line" for a located report;
// the three keys are left out otherwise.
nlohmann::ordered_json to_json(const OutputRecord &record);

// One readable line (or two, for a located report), as the command line
// shows it: "ERROR: text" then "   at: function (file:line)".
std::string format_for_terminal(const OutputRecord &record);

} // namespace kelvo::host
