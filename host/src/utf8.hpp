// UTF-8 <-> UTF-32 for the editor's strings.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kelvo::host::detail {

// Malformed sequences, surrogates and overlong forms decode to U+FFFD, one
// per bad byte, so no input is refused.
std::u32string decode_utf8(std::string_view utf8);

// Code points that are not Unicode scalar values encode as U+FFFD.
std::string encode_utf8(std::u32string_view text);

// The number of code points of well-formed UTF-8 (what decode_utf8 would
// take over unchanged), or invalid_utf8 when decode_utf8 would replace any
// byte.
inline constexpr std::size_t invalid_utf8 = static_cast<std::size_t>(-1);
std::size_t count_code_points(std::string_view utf8) noexcept;

bool is_scalar_value(char32_t code_point) noexcept;

} // namespace kelvo::host::detail
