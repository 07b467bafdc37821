#pragma once

#include <kelvo_host/output.hpp>
#include <kelvo_host/value.hpp>

#include <nlohmann/json_fwd.hpp>

#include <string_view>

namespace kelvo::test {

// An answer of the host program's JSON lines as the editor's value. JSON has
// no typed arrays, so the arrays get the element types the editor's interface
// declares for the operation's result: the branch and remote lists hold
// Strings, every other list (and every list nested in a record) Dictionaries.
host::Value answer_from_json(std::string_view operation, const nlohmann::ordered_json &result);

// One record of an answer's "output".
host::OutputRecord output_record_from_json(const nlohmann::ordered_json &record);

} // namespace kelvo::test
