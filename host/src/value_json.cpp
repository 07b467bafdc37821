// Editor values <-> JSON, the mapping of the command line's JSON lines.
#include <kelvo_host/value.hpp>

#include <nlohmann/json.hpp>

#include <limits>
#include <stdexcept>

namespace kelvo::host {

using nlohmann::ordered_json;

nlohmann::ordered_json Value::to_json() const {
    struct ToJson {
        ordered_json operator()(std::monostate) const { return nullptr; }
        ordered_json operator()(bool value) const { return value; }
        ordered_json operator()(std::int64_t value) const { return value; }
        ordered_json operator()(double value) const { return value; }
        ordered_json operator()(const String &value) const { return value.utf8(); }
        ordered_json operator()(const StringName &value) const { return value.utf8(); }
        ordered_json operator()(const ObjectRef &) const { return self.to_text(); }
        ordered_json operator()(const Dictionary &value) const {
            ordered_json object = ordered_json::object();
            for (std::size_t i = 0; i < value.size(); ++i) {
                object[value.key_at(i).to_text()] = value.value_at(i).to_json();
            }
            return object;
        }
        ordered_json operator()(const Array &value) const {
            ordered_json array = ordered_json::array();
            for (std::size_t i = 0; i < value.size(); ++i) {
                array.push_back(value[i].to_json());
            }
            return array;
        }
        ordered_json operator()(const PackedByteArray &value) const {
            ordered_json array = ordered_json::array();
            for (std::size_t i = 0; i < value.size(); ++i) {
                array.push_back(value.data()[i]);
            }
            return array;
        }
        const Value &self;
    };
    return std::visit(ToJson{*this}, storage_);
}

Value Value::from_json(const nlohmann::ordered_json &json) {
    switch (json.type()) {
    case ordered_json::value_t::null:
    case ordered_json::value_t::discarded:
        return {};
    case ordered_json::value_t::boolean:
        return json.get<bool>();
    case ordered_json::value_t::number_integer:
        return json.get<std::int64_t>();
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
        Array array;
        for (const auto &element : json) {
            array.push_back(from_json(element));
        }
        return array;
    }
    case ordered_json::value_t::object: {
        Dictionary dictionary;
        for (const auto &[key, element] : json.items()) {
            dictionary[Value::text(key)] = from_json(element);
        }
        return dictionary;
    }
    case ordered_json::value_t::binary:
        break;
    }
    throw std::invalid_argument("JSON binary values have no editor type");
}

} // namespace kelvo::host
