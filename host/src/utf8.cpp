#include "utf8.hpp"

#include <cstdint>
#include <cstring>

namespace kelvo::host::detail {
namespace {

constexpr char32_t replacement_character = 0xFFFD;

bool is_continuation(unsigned char byte) noexcept {
    return (byte & 0xC0U) == 0x80U;
}

// The UTF-8 sequence that starts at utf8[i]: its code point and its length in
// bytes, or a length of 0 where the bytes there are no valid sequence (a
// stray or cut-short byte, an overlong form, a surrogate, past U+10FFFF).
struct Sequence {
    char32_t code_point;
    std::size_t length;
};

Sequence decode_sequence(std::string_view utf8, std::size_t i) noexcept {
    constexpr Sequence invalid{0, 0};
    const auto lead = static_cast<unsigned char>(utf8[i]);
    if (lead < 0x80U) {
        return {lead, 1};
    }
    std::size_t length = 0;
    char32_t code_point = 0;
    char32_t smallest = 0;
    if ((lead & 0xE0U) == 0xC0U) {
        length = 2;
        code_point = lead & 0x1FU;
        smallest = 0x80;
    } else if ((lead & 0xF0U) == 0xE0U) {
        length = 3;
        code_point = lead & 0x0FU;
        smallest = 0x800;
    } else if ((lead & 0xF8U) == 0xF0U) {
        length = 4;
        code_point = lead & 0x07U;
        smallest = 0x10000;
    } else {
        return invalid;
    }
    if (i + length > utf8.size()) {
        return invalid;
    }
    for (std::size_t k = 1; k < length; ++k) {
        const auto byte = static_cast<unsigned char>(utf8[i + k]);
        if (!is_continuation(byte)) {
            return invalid;
        }
        code_point = (code_point << 6U) | (byte & 0x3FU);
    }
    if (code_point < smallest || !is_scalar_value(code_point)) {
        return invalid;
    }
    return {code_point, length};
}

} // namespace

bool is_scalar_value(char32_t code_point) noexcept {
    return code_point < 0xD800 || (code_point > 0xDFFF && code_point <= 0x10FFFF);
}

// Both directions size their result first and then fill it, without a
// capacity check per character: an editor buffer of a line diff passes
// through them on every keystroke.
std::u32string decode_utf8(std::string_view utf8) {
    std::u32string text(utf8.size(), U'\0'); // never more code points than bytes
    char32_t *out = text.data();
    std::size_t i = 0;
    while (i < utf8.size()) {
        const Sequence sequence = decode_sequence(utf8, i);
        if (sequence.length != 0) {
            *out++ = sequence.code_point;
            i += sequence.length;
        } else {
            *out++ = replacement_character;
            ++i;
        }
    }
    text.resize(static_cast<std::size_t>(out - text.data()));
    return text;
}

std::string encode_utf8(std::u32string_view text) {
    const auto encoded = [](char32_t code_point) { return is_scalar_value(code_point) ? code_point : replacement_character; };
    std::size_t size = 0;
    for (const char32_t code_point : text) {
        const char32_t c = encoded(code_point);
        size += c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
    }
    std::string utf8(size, '\0');
    char *out = utf8.data();
    for (const char32_t code_point : text) {
        const char32_t c = encoded(code_point);
        if (c < 0x80) {
            *out++ = static_cast<char>(c);
        } else if (c < 0x800) {
            *out++ = static_cast<char>(0xC0U | (c >> 6U));
            *out++ = static_cast<char>(0x80U | (c & 0x3FU));
        } else if (c < 0x10000) {
            *out++ = static_cast<char>(0xE0U | (c >> 12U));
            *out++ = static_cast<char>(0x80U | ((c >> 6U) & 0x3FU));
            *out++ = static_cast<char>(0x80U | (c & 0x3FU));
        } else {
            *out++ = static_cast<char>(0xF0U | (c >> 18U));
            *out++ = static_cast<char>(0x80U | ((c >> 12U) & 0x3FU));
            *out++ = static_cast<char>(0x80U | ((c >> 6U) & 0x3FU));
            *out++ = static_cast<char>(0x80U | (c & 0x3FU));
        }
    }
    return utf8;
}

std::size_t count_code_points(std::string_view utf8) noexcept {
    std::size_t count = 0;
    std::size_t i = 0;
    while (i < utf8.size()) {
        // Eight ASCII bytes at a time: most text is ASCII.
        std::uint64_t word = 0;
        if (i + sizeof word <= utf8.size()) {
            std::memcpy(&word, utf8.data() + i, sizeof word);
            if ((word & 0x8080808080808080ULL) == 0) {
                count += sizeof word;
                i += sizeof word;
                continue;
            }
        }
        const Sequence sequence = decode_sequence(utf8, i);
        if (sequence.length == 0) {
            return invalid_utf8;
        }
        ++count;
        i += sequence.length;
    }
    return count;
}

} // namespace kelvo::host::detail
