#include "utf8.hpp"

#include <cstdint>

namespace kelvo::host::detail {
namespace {

constexpr char32_t replacement_character = 0xFFFD;

bool is_continuation(unsigned char byte) noexcept {
    return (byte & 0xC0U) == 0x80U;
}

bool is_scalar_value(char32_t code_point) noexcept {
    return code_point < 0xD800 || (code_point > 0xDFFF && code_point <= 0x10FFFF);
}

} // namespace

std::u32string decode_utf8(std::string_view utf8) {
    std::u32string text;
    text.reserve(utf8.size());
    std::size_t i = 0;
    while (i < utf8.size()) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        std::size_t length = 0;
        char32_t code_point = 0;
        char32_t smallest = 0;
        if (lead < 0x80U) {
            text.push_back(lead);
            ++i;
            continue;
        }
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
        }
        bool valid = length != 0 && i + length <= utf8.size();
        for (std::size_t k = 1; valid && k < length; ++k) {
            const auto byte = static_cast<unsigned char>(utf8[i + k]);
            valid = is_continuation(byte);
            code_point = (code_point << 6U) | (byte & 0x3FU);
        }
        if (valid && code_point >= smallest && is_scalar_value(code_point)) {
            text.push_back(code_point);
            i += length;
        } else {
            text.push_back(replacement_character);
            ++i;
        }
    }
    return text;
}

std::string encode_utf8(std::u32string_view text) {
    std::string utf8;
    utf8.reserve(text.size());
    for (char32_t code_point : text) {
        if (!is_scalar_value(code_point)) {
            code_point = replacement_character;
        }
        if (code_point < 0x80) {
            utf8.push_back(static_cast<char>(code_point));
        } else if (code_point < 0x800) {
            utf8.push_back(static_cast<char>(0xC0U | (code_point >> 6U)));
            utf8.push_back(static_cast<char>(0x80U | (code_point & 0x3FU)));
        } else if (code_point < 0x10000) {
            utf8.push_back(static_cast<char>(0xE0U | (code_point >> 12U)));
            utf8.push_back(static_cast<char>(0x80U | ((code_point >> 6U) & 0x3FU)));
            utf8.push_back(static_cast<char>(0x80U | (code_point & 0x3FU)));
        } else {
            utf8.push_back(static_cast<char>(0xF0U | (code_point >> 18U)));
            utf8.push_back(static_cast<char>(0x80U | ((code_point >> 12U) & 0x3FU)));
            utf8.push_back(static_cast<char>(0x80U | ((code_point >> 6U) & 0x3FU)));
            utf8.push_back(static_cast<char>(0x80U | (code_point & 0x3FU)));
        }
    }
    return utf8;
}

} // namespace kelvo::host::detail
