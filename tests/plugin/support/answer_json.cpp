/*
 * Turns the host program's JSON answers into the editor's host values and output records. typed
 * converts recursively: objects become Dictionaries keyed by text, scalars go through
 * Value::from_json, and arrays become Arrays typed with the element type the caller gives. Only
 * the outermost array takes the operation's element type; anything nested is typed Dictionary.
 * Output records map their "type" string to an OutputType and read an optional source location.
 */
#include "answer_json.h"

#include <nlohmann/json.hpp>

#include <stdexcept>
#include <string>

namespace kelvo::test {
namespace {

using nlohmann::ordered_json;

bool lists_strings(std::string_view operation)
{
    // Only these two operations answer lists of Strings; every other operation's top-level list
    // holds Dictionaries.
    return operation == "_get_branch_list" || operation == "_get_remotes";
}

// Arrays nested in records are lists of records (hunks, lines).
host::Value typed(const ordered_json &json, KXVariantType element_type)
{
    if (json.is_array()) {
        host::Array array;
        array.set_typed(element_type);
        for (const ordered_json &element : json) {
            // Elements are converted with Dictionary as their own element type, which only matters
            // if an element is itself an array. A false push_back means the Array rejected the
            // element, so "main" in a Dictionary-typed list throws here instead of being kept.
            if (!array.push_back(typed(element, KX_VARIANT_TYPE_DICTIONARY))) {
                throw std::runtime_error("the host program answered a list element of another type: " +
                                         element.dump());
            }
        }
        return array;
    }
    if (json.is_object()) {
        host::Dictionary dictionary;
        for (const auto &[key, element] : json.items()) {
            dictionary[host::Value::text(key)] = typed(element, KX_VARIANT_TYPE_DICTIONARY);
        }
        return dictionary;
    }
    return host::Value::from_json(json);
}

} // namespace

host::Value answer_from_json(std::string_view operation, const ordered_json &result)
{
    return typed(result, lists_strings(operation) ? KX_VARIANT_TYPE_STRING : KX_VARIANT_TYPE_DICTIONARY);
}

host::OutputRecord output_record_from_json(const ordered_json &record)
{
    const std::string type = record.at("type").get<std::string>();
    host::OutputRecord parsed;
    if (type == "print") {
        parsed.type = host::OutputType::print;
    } else if (type == "warning") {
        parsed.type = host::OutputType::warning;
    } else if (type == "error") {
        parsed.type = host::OutputType::error;
    } else {
        // An unknown type fails the test rather than falling back to print.
        throw std::runtime_error("the host program showed a record of unknown type: " + record.dump());
    }
    parsed.text = record.at("text").get<std::string>();
    // Any one of the three keys makes all three required: a record with only "file" throws from
    // at("function").
    if (record.contains("function") || record.contains("file") || record.contains("line")) {
        parsed.location = host::SourceLocation{.function = record.at("function").get<std::string>(),
                                               .file = record.at("file").get<std::string>(),
                                               .line = record.at("line").get<std::int32_t>()};
    }
    return parsed;
}

} // namespace kelvo::test
