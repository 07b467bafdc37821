// Editor values <-> JSON, the mapping of the command line's JSON lines.
#include <kelvo_host/value.hpp>

#include "json_depth.hpp"

#include <nlohmann/json.hpp>

#include <limits>
#include <stdexcept>
#include <string>

namespace kelvo::host {

using nlohmann::ordered_json;

namespace {

using detail::check_json_depth;

// depth is 1 for the outermost value and one more per enclosing array or dictionary; each
// container hands its depth to check_json_depth before converting its elements at depth + 1.
ordered_json to_json_at(const Value &value, std::size_t depth);
Value from_json_at(const ordered_json &json, std::size_t depth);

ordered_json to_json_at(const Value &value, std::size_t depth) {
    struct ToJson {
        ordered_json operator()(std::monostate) const { return nullptr; }
        ordered_json operator()(bool value) const { return value; }
        ordered_json operator()(std::int64_t value) const { return value; }
        ordered_json operator()(double value) const { return value; }
        ordered_json operator()(const String &value) const { return value.utf8(); }
        ordered_json operator()(const StringName &value) const { return value.utf8(); }
        // An object becomes its Value's to_text(), which is why ToJson keeps self, the Value being
        // visited.
        ordered_json operator()(const ObjectRef &) const { return self.to_text(); }
        ordered_json operator()(const Dictionary &value) const {
            check_json_depth(depth);
            ordered_json object = ordered_json::object();
            for (std::size_t i = 0; i < value.size(); ++i) {
                // Keys become their to_text(), as JSON keys are strings; two keys with the same
                // text meet in one JSON key, the later value replacing the earlier at the first
                // one's position.
                object[value.key_at(i).to_text()] = to_json_at(value.value_at(i), depth + 1);
            }
            return object;
        }
        ordered_json operator()(const Array &value) const {
            check_json_depth(depth);
            ordered_json array = ordered_json::array();
            for (std::size_t i = 0; i < value.size(); ++i) {
                array.push_back(to_json_at(value[i], depth + 1));
            }
            return array;
        }
        // Bytes become plain numbers and hold no nested levels, so no depth check; read back, they
        // come as an Array of ints, not a PackedByteArray.
        ordered_json operator()(const PackedByteArray &value) const {
            ordered_json array = ordered_json::array();
            for (std::size_t i = 0; i < value.size(); ++i) {
                array.push_back(value.data()[i]);
            }
            return array;
        }
        const Value &self;
        std::size_t depth;
    };
    return std::visit(ToJson{value, depth}, value.storage());
}

Value from_json_at(const ordered_json &json, std::size_t depth) {
    switch (json.type()) {
    case ordered_json::value_t::null:
    case ordered_json::value_t::discarded:
        return {};
    case ordered_json::value_t::boolean:
        return json.get<bool>();
    case ordered_json::value_t::number_integer:
        return json.get<std::int64_t>();
    // The parser keeps non-negative integers unsigned; those above the largest int64, such as
    // 9223372036854775808, throw rather than wrap.
    case ordered_json::value_t::number_unsigned: {
        const auto value = json.get<std::uint64_t>();
        if (value > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
            throw std::out_of_range("integer " + std::to_string(value) + " does not fit in 64 signed bits");
        }
        return static_cast<std::int64_t>(value);
    }
    case ordered_json::value_t::number_float:
        return json.get<double>();
    case ordered_json::value_t::string:
        return Value::text(json.get_ref<const std::string &>());
    case ordered_json::value_t::array: {
        check_json_depth(depth);
        Array array;
        for (const auto &element : json) {
            array.push_back(from_json_at(element, depth + 1));
        }
        return array;
    }
    case ordered_json::value_t::object: {
        check_json_depth(depth);
        Dictionary dictionary;
        // Entries are added in the object's order, which ordered_json keeps, so key_at follows the
        // JSON text.
        for (const auto &[key, element] : json.items()) {
            dictionary[Value::text(key)] = from_json_at(element, depth + 1);
        }
        return dictionary;
    }
    // Parsed JSON text never yields binary; such values come only from JSON built in code or read
    // from binary formats.
    case ordered_json::value_t::binary:
        break;
    }
    throw std::invalid_argument("JSON binary values have no editor type");
}

} // namespace

// Both directions start at depth 1.
nlohmann::ordered_json Value::to_json() const {
    return to_json_at(*this, 1);
}

Value Value::from_json(const nlohmann::ordered_json &json) {
    return from_json_at(json, 1);
}

} // namespace kelvo::host
