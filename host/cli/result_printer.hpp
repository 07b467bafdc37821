// Operation results as a person reads them.
#pragma once

#include <kelvo_host/value.hpp>

#include <iosfwd>
#include <string_view>

namespace kelvo::host::cli {

// Status lines, diffs, the history and name lists in their own layouts;
// other results as JSON; nothing for no result.
void print_result(std::string_view operation, const Value &result, std::ostream &out);

} // namespace kelvo::host::cli
