/*
 * Copies an editor String's UTF-8 bytes into a vector and ends it with one NUL. of also refuses,
 * with a single error, any text that has a NUL among its own bytes, while counted keeps such
 * bytes.
 */
#include "utf8_buffer.h"

#include <kelvo/utility_functions.hpp>

#include <algorithm>

Utf8Buffer::Utf8Buffer(const kelvo::String &text)
{
    const kelvo::CharString utf8 = text.utf8();
    const std::string_view bytes = utf8.view();
    // n + 1 bytes: the text, then the terminator; one byte for the empty String.
    bytes_.resize(bytes.size() + 1, '\0');
    std::copy(bytes.begin(), bytes.end(), bytes_.begin());
}

std::optional<Utf8Buffer> Utf8Buffer::of(const kelvo::String &text, const char *operation)
{
    Utf8Buffer copy(text);
    // Searches every byte except the added terminator. For "a\0b" the vector is 4 bytes, a NUL is
    // found at index 1, and the text is refused.
    if (std::find(copy.bytes_.begin(), copy.bytes_.end() - 1, '\0') != copy.bytes_.end() - 1) {
        kelvo::UtilityFunctions::push_error("GitPlugin: ", operation,
                                            " refuses a text that holds a NUL character: Git would read it only up "
                                            "to that character and act on another name. Nothing was changed.");
        return std::nullopt;
    }
    return copy;
}

Utf8Buffer Utf8Buffer::counted(const kelvo::String &text) { return Utf8Buffer(text); }
