// The compact JSON text of a value, written straight from the value: the
// same bytes as to_json().dump(-1, ' ', false, replace).
#include <kelvo_host/value.hpp>

#include "json_depth.hpp"

#include <nlohmann/json.hpp>

#include <charconv>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string_view>

namespace kelvo::host {
namespace {

using nlohmann::ordered_json;

void append_json_of(std::string &out, const ordered_json &json) {
    out += json.dump(-1, ' ', false, ordered_json::error_handler_t::replace);
}

// The host's Strings hold Unicode scalar values only, so their UTF-8 is
// always valid and the JSON library would replace nothing: only the
// characters it escapes need handling here.
// Whether any of eight bytes is a control character, '"' or '\\' (the
// bytes of multi-byte UTF-8 sequences are none of these).
bool needs_escape(std::uint64_t word) noexcept {
    constexpr std::uint64_t ones = 0x0101010101010101ULL;
    constexpr std::uint64_t high_bits = 0x8080808080808080ULL;
    const auto has_zero = [](std::uint64_t v) { return ((v - ones) & ~v & high_bits) != 0; };
    const bool has_control = ((word - ones * 0x20) & ~word & high_bits) != 0;
    return has_control || has_zero(word ^ (ones * '"')) || has_zero(word ^ (ones * '\\'));
}

void append_quoted(std::string &out, std::string_view utf8) {
    static constexpr char hex[] = "0123456789abcdef";
    out += '"';
    std::size_t plain_from = 0;
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        // Most text needs no escape: eight bytes at a time pass unchecked.
        while (i + sizeof(std::uint64_t) <= utf8.size()) {
            std::uint64_t word = 0;
            std::memcpy(&word, utf8.data() + i, sizeof word);
            if (needs_escape(word)) {
                break;
            }
            i += sizeof word;
        }
        if (i == utf8.size()) {
            break;
        }
        const auto byte = static_cast<unsigned char>(utf8[i]);
        if (byte >= 0x20 && byte != '"' && byte != '\\') {
            continue;
        }
        out.append(utf8, plain_from, i - plain_from);
        plain_from = i + 1;
        switch (byte) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\f':
            out += "\\f";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            out += "\\u00";
            out += hex[byte >> 4U];
            out += hex[byte & 0x0FU];
            break;
        }
    }
    out.append(utf8, plain_from, utf8.size() - plain_from);
    out += '"';
}

void append_integer(std::string &out, std::int64_t value) {
    char digits[24];
    const auto result = std::to_chars(digits, digits + sizeof digits, value);
    out.append(digits, result.ptr);
}

// A dictionary whose keys are all Strings has distinct key texts; any other
// key may share its text with another, which the JSON object merges, so
// such a dictionary goes through the JSON library.
bool keys_are_strings(const Dictionary &dictionary) {
    for (std::size_t i = 0; i < dictionary.size(); ++i) {
        if (!dictionary.key_at(i).is<String>()) {
            return false;
        }
    }
    return true;
}

// Where the text goes while it is made: with a writer, every piece of
// piece_size bytes is handed on and the text starts again empty.
struct Sink {
    static constexpr std::size_t piece_size = 64 * 1024;

    std::string &text;
    const std::function<void(std::string_view)> *write = nullptr;

    void pass_on_a_full_piece() {
        if (write != nullptr && text.size() >= piece_size) {
            (*write)(text);
            text.clear();
        }
    }
};

void append_json_text_at(const Value &value, Sink &sink, std::size_t depth);

// The depth bound as to_json() applies it: to every array and dictionary.
void check_json_tree_depth(const Value &value, std::size_t depth) {
    if (value.is<Dictionary>()) {
        detail::check_json_depth(depth);
        const Dictionary &dictionary = value.as<Dictionary>();
        for (std::size_t i = 0; i < dictionary.size(); ++i) {
            check_json_tree_depth(dictionary.value_at(i), depth + 1);
        }
    } else if (value.is<Array>()) {
        detail::check_json_depth(depth);
        const Array &array = value.as<Array>();
        for (std::size_t i = 0; i < array.size(); ++i) {
            check_json_tree_depth(array[i], depth + 1);
        }
    }
}

// The depth bound exactly as append_json_text_at applies it, which hands a
// dictionary with other keys to to_json() (counting from 1 again), so that
// a value it would refuse is refused before any of its text is written.
void check_writable_depth(const Value &value, std::size_t depth) {
    if (value.is<Dictionary>()) {
        const Dictionary &dictionary = value.as<Dictionary>();
        if (!keys_are_strings(dictionary)) {
            check_json_tree_depth(value, 1);
            return;
        }
        detail::check_json_depth(depth);
        for (std::size_t i = 0; i < dictionary.size(); ++i) {
            check_writable_depth(dictionary.value_at(i), depth + 1);
        }
    } else if (value.is<Array>()) {
        detail::check_json_depth(depth);
        const Array &array = value.as<Array>();
        for (std::size_t i = 0; i < array.size(); ++i) {
            check_writable_depth(array[i], depth + 1);
        }
    }
}

// Whether no array or dictionary lies deeper than the bound, counting every
// one: then neither rule can refuse the value, and the exact check, which
// asks every dictionary for the types of its keys, is not needed.
bool plainly_within_depth(const Value &value, std::size_t depth) {
    const bool container = value.is<Dictionary>() || value.is<Array>();
    if (container && depth > Value::max_json_depth) {
        return false; // and no deeper: the recursion stays as shallow as the bound
    }
    if (value.is<Dictionary>()) {
        const Dictionary &dictionary = value.as<Dictionary>();
        for (std::size_t i = 0; i < dictionary.size(); ++i) {
            if (!plainly_within_depth(dictionary.value_at(i), depth + 1)) {
                return false;
            }
        }
    } else if (value.is<Array>()) {
        const Array &array = value.as<Array>();
        for (std::size_t i = 0; i < array.size(); ++i) {
            if (!plainly_within_depth(array[i], depth + 1)) {
                return false;
            }
        }
    }
    return true;
}

} // namespace

void Value::append_json_text(std::string &out) const {
    Sink sink{out};
    append_json_text_at(*this, sink, 1);
}

void Value::write_json_text(const std::function<void(std::string_view)> &write) const {
    if (!plainly_within_depth(*this, 1)) {
        check_writable_depth(*this, 1);
    }
    std::string text;
    text.reserve(2 * Sink::piece_size);
    Sink sink{text, &write};
    append_json_text_at(*this, sink, 1);
    if (!text.empty()) {
        write(text);
    }
}

namespace {

void append_json_text_at(const Value &value, Sink &sink, std::size_t depth) {
    std::string &out = sink.text;
    switch (value.type()) {
    case KX_VARIANT_TYPE_NIL:
        out += "null";
        return;
    case KX_VARIANT_TYPE_BOOL:
        out += value.as<bool>() ? "true" : "false";
        return;
    case KX_VARIANT_TYPE_INT:
        append_integer(out, value.as<std::int64_t>());
        return;
    case KX_VARIANT_TYPE_STRING:
        append_quoted(out, value.as<String>().utf8_view());
        return;
    case KX_VARIANT_TYPE_DICTIONARY: {
        const Dictionary &dictionary = value.as<Dictionary>();
        if (!keys_are_strings(dictionary)) {
            break;
        }
        detail::check_json_depth(depth);
        out += '{';
        for (std::size_t i = 0; i < dictionary.size(); ++i) {
            if (i != 0) {
                out += ',';
            }
            append_quoted(out, dictionary.key_at(i).as<String>().utf8_view());
            out += ':';
            append_json_text_at(dictionary.value_at(i), sink, depth + 1);
            sink.pass_on_a_full_piece();
        }
        out += '}';
        return;
    }
    case KX_VARIANT_TYPE_ARRAY: {
        const Array &array = value.as<Array>();
        detail::check_json_depth(depth);
        out += '[';
        for (std::size_t i = 0; i < array.size(); ++i) {
            if (i != 0) {
                out += ',';
            }
            append_json_text_at(array[i], sink, depth + 1);
            sink.pass_on_a_full_piece();
        }
        out += ']';
        return;
    }
    case KX_VARIANT_TYPE_PACKED_BYTE_ARRAY: {
        const PackedByteArray &bytes = value.as<PackedByteArray>();
        out += '[';
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            if (i != 0) {
                out += ',';
            }
            append_integer(out, bytes.data()[i]);
        }
        out += ']';
        return;
    }
    default:
        // Floats, names (whose bytes may be any), objects: rare in answers.
        break;
    }
    append_json_of(out, value.to_json());
}

} // namespace
} // namespace kelvo::host
