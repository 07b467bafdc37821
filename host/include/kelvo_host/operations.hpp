// The virtual operations of EditorVCSInterface as the editor calls them:
// their names in slot order and the ptrcall form of their arguments and
// result.
#pragma once

#include <span>
#include <string_view>
#include <vector>

namespace kelvo::host {

enum class ArgumentKind {
    string,  // a String slot
    integer, // an int64_t
    boolean, // one byte
};

enum class ResultKind {
    none,    // no result pointer
    boolean, // one byte, initially 0
    string,  // an empty String slot
    array,   // an empty Array slot
};

struct OperationSignature {
    std::string_view name;
    std::vector<ArgumentKind> arguments;
    ResultKind result = ResultKind::none;
};

// The 23 operations, from "_initialize" to "_get_line_diff".
std::span<const OperationSignature> vcs_operations();

// nullptr for a name that is not one of them.
const OperationSignature *find_vcs_operation(std::string_view name);

std::string_view to_string(ArgumentKind kind) noexcept;

} // namespace kelvo::host
