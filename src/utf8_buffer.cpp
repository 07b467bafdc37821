#include "utf8_buffer.h"

#include <algorithm>

Utf8Buffer::Utf8Buffer(const kelvo::String &text)
{
    const kelvo::CharString utf8 = text.utf8();
    const std::string_view bytes = utf8.view();
    // n + 1 bytes: the text, then the terminator; one byte for the empty String.
    bytes_.resize(bytes.size() + 1, '\0');
    std::copy(bytes.begin(), bytes.end(), bytes_.begin());
}
