// Strings and string names.
#include "guard.hpp"
#include "interface_functions.hpp"
#include "slots.hpp"

#include "../utf8.hpp"

#include <algorithm>
#include <cstring>

namespace kelvo::host::interface {

using detail::construct_in;
using detail::guarded;
using detail::slot;

namespace {

// A negative size means "up to the terminating NUL".
std::string_view utf8_text(const char *p_contents, KXInt p_size) noexcept {
    // A null pointer gives an empty view whatever the size, so a null pointer with a positive size
    // is never read.
    if (p_contents == nullptr) {
        return {};
    }
    // A negative size reads up to the first NUL: ("abc", -1) gives "abc". An explicit size is
    // taken as given: ("abc", 2) gives "ab", and the text may hold embedded NULs.
    return p_size < 0 ? std::string_view(p_contents) : std::string_view(p_contents, static_cast<std::size_t>(p_size));
}

// char32_t and uint32_t are distinct types, so the text is copied, not cast.
std::u32string utf32_text(const uint32_t *p_contents, KXInt p_char_count) {
    std::u32string text;
    if (p_contents == nullptr) {
        return text;
    }
    // With a negative count the array must end in a zero code point: {0x41, 0x42, 0} with -1 gives
    // a count of 2.
    std::size_t count = 0;
    if (p_char_count < 0) {
        while (p_contents[count] != 0) {
            ++count;
        }
    } else {
        count = static_cast<std::size_t>(p_char_count);
    }
    // Each uint32_t element is converted to a char32_t as it is copied.
    text.assign(p_contents, p_contents + count);
    return text;
}

// Copies what fits and answers the full length.
template <class Char, class Text> KXInt copy_out(const Text &text, Char *r_text, KXInt p_max_write_length) noexcept {
    // A null buffer or a non-positive limit writes nothing but still returns the length, so a
    // caller can ask for the size first and allocate.
    if (r_text != nullptr && p_max_write_length > 0) {
        // With a 10-unit text and a limit of 4, four units are copied and 10 is returned. No
        // terminating NUL is added.
        const auto count = std::min(text.size(), static_cast<std::size_t>(p_max_write_length));
        std::copy_n(text.data(), count, r_text);
    }
    // The length counts units of Text: bytes for the UTF-8 view, code points for the UTF-32 text.
    return static_cast<KXInt>(text.size());
}

} // namespace

void string_new_with_utf8_chars_and_len(KXUninitializedStringPtr r_dest, const char *p_contents,
                                        KXInt p_size) noexcept {
    // The slot holds a valid empty String before the conversion runs. If the conversion fails
    // inside the guard, the extension still gets a String it can destroy.
    construct_in<String>(r_dest);
    guarded("string_new_with_utf8_chars_and_len",
            [&] { slot<String>(r_dest) = String::from_utf8(utf8_text(p_contents, p_size)); });
}

void string_new_with_utf32_chars_and_len(KXUninitializedStringPtr r_dest, const uint32_t *p_contents,
                                         KXInt p_char_count) noexcept {
    construct_in<String>(r_dest);
    guarded("string_new_with_utf32_chars_and_len",
            [&] { slot<String>(r_dest) = String(utf32_text(p_contents, p_char_count)); });
}

void string_new_copy(KXUninitializedStringPtr r_dest, KXConstStringPtr p_src) noexcept {
    // The copy is constructed directly in the uninitialized slot. p_src must already hold a
    // constructed String.
    construct_in<String>(r_dest, slot<String>(p_src));
}

void string_destroy(KXStringPtr p_self) noexcept {
    detail::destroy_in<String>(p_self);
}

KXInt string_to_utf8_chars(KXConstStringPtr p_self, char *r_text, KXInt p_max_write_length) noexcept {
    return guarded("string_to_utf8_chars", KXInt{0}, [&] {
        return copy_out(slot<String>(p_self).utf8_view(), r_text, p_max_write_length);
    });
}

KXInt string_to_utf32_chars(KXConstStringPtr p_self, uint32_t *r_text, KXInt p_max_write_length) noexcept {
    const String &text = slot<String>(p_self);
    if (r_text == nullptr || p_max_write_length <= 0) {
        // Only the length, which the string keeps: callers ask for it
        // before every copy.
        return static_cast<KXInt>(text.length());
    }
    // The full UTF-32 text is built only when there is a buffer to fill.
    return guarded("string_to_utf32_chars", KXInt{0},
                   [&] { return copy_out(text.utf32(), r_text, p_max_write_length); });
}

void string_name_new_with_utf8_chars_and_len(KXUninitializedStringNamePtr r_dest, const char *p_contents,
                                             KXInt p_size) noexcept {
    // This is the same pattern as the String constructors: construct an empty value first, then
    // assign the converted value under the guard.
    construct_in<StringName>(r_dest);
    guarded("string_name_new_with_utf8_chars_and_len",
            [&] { slot<StringName>(r_dest) = StringName(utf8_text(p_contents, p_size)); });
}

void string_name_new_from_string(KXUninitializedStringNamePtr r_dest, KXConstStringPtr p_src) noexcept {
    construct_in<StringName>(r_dest);
    guarded("string_name_new_from_string", [&] { slot<StringName>(r_dest) = StringName(slot<String>(p_src)); });
}

void string_name_new_copy(KXUninitializedStringNamePtr r_dest, KXConstStringNamePtr p_src) noexcept {
    construct_in<StringName>(r_dest, slot<StringName>(p_src));
}

void string_name_destroy(KXStringNamePtr p_self) noexcept {
    detail::destroy_in<StringName>(p_self);
}

void string_name_to_string(KXUninitializedStringPtr r_dest, KXConstStringNamePtr p_src) noexcept {
    // The result of to_string is constructed straight into the uninitialized destination.
    construct_in<String>(r_dest, slot<StringName>(p_src).to_string());
}

} // namespace kelvo::host::interface
