// UTF-8 <-> UTF-32 for the editor's strings.
#pragma once

#include <string>
#include <string_view>

namespace kelvo::host::detail {

// Malformed sequences, surrogates and overlong forms decode to U+FFFD, one
// per bad byte, so no input is refused.
std::u32string decode_utf8(std::string_view utf8);

// Code points that are not Unicode scalar values encode as U+FFFD.
std::string encode_utf8(std::u32string_view text);

} // namespace kelvo::host::detail
