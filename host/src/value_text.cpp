// The text the editor's print makes of a value.
#include <kelvo_host/value.hpp>

#include "object_text.hpp"

#include <charconv>
#include <string>

namespace kelvo::host {
namespace {

std::string number_text(double value) {
    char buffer[64];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof(buffer), value);
    return error == std::errc{} ? std::string(buffer, end) : std::string("nan");
}

// Inside a container, text is quoted so that [1, "1"] reads as it is.
std::string element_text(const Value &value) {
    // String and StringName elements both get quotes; keys and values of dictionaries pass through
    // here as well.
    if (value.is<String>() || value.is<StringName>()) {
        std::string quoted("\"");
        quoted.append(value.to_text()).append("\"");
        return quoted;
    }
    return value.to_text();
}

} // namespace

// Nested containers recurse through element_text back into to_text, so a value's text nests as
// deeply as the value does.
std::string Value::to_text() const {
    struct ToText {
        std::string operator()(std::monostate) const { return "<null>"; }
        std::string operator()(bool value) const { return value ? "true" : "false"; }
        std::string operator()(std::int64_t value) const { return std::to_string(value); }
        std::string operator()(double value) const { return number_text(value); }
        std::string operator()(const String &value) const { return value.utf8(); }
        std::string operator()(const StringName &value) const { return value.utf8(); }
        std::string operator()(const ObjectRef &value) const { return detail::object_text(value.object); }
        std::string operator()(const Dictionary &value) const {
            std::string text = "{";
            for (std::size_t i = 0; i < value.size(); ++i) {
                // A non-empty dictionary is padded inside its braces, so {"a": 1} prints as { "a":
                // 1 }; an empty one prints as {}.
                text += i == 0 ? " " : ", ";
                text += element_text(value.key_at(i)) + ": " + element_text(value.value_at(i));
            }
            return text + (value.empty() ? "}" : " }");
        }
        std::string operator()(const Array &value) const {
            std::string text = "[";
            for (std::size_t i = 0; i < value.size(); ++i) {
                text += (i == 0 ? "" : ", ") + element_text(value[i]);
            }
            // Arrays get no padding: [1, "x"] prints as [1, "x"].
            return text + "]";
        }
        std::string operator()(const PackedByteArray &value) const {
            std::string text = "[";
            for (std::size_t i = 0; i < value.size(); ++i) {
                // Bytes print as decimal integers, so the bytes 1 and 255 give [1, 255].
                text += (i == 0 ? "" : ", ") + std::to_string(value.data()[i]);
            }
            return text + "]";
        }
    };
    return std::visit(ToText{}, storage_);
}

} // namespace kelvo::host
