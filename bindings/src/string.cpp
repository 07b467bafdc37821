/*
 * Wraps the editor's String. Text comes in as UTF-8, UTF-32 or a StringName and goes out as UTF-8
 * or UTF-32, each through the editor's conversion functions. strip_edges, begins_with, ends_with,
 * == and + fetch the UTF-32 code points, work on them in standard strings, and build a new editor
 * string from the result. length asks the editor for the UTF-32 count with no buffer, so each call
 * costs a conversion pass. Copies and moves both copy the editor value, and the destructor
 * destroys it.
 */
#include <kelvo/error_report.hpp>
#include <kelvo/interface_table.hpp>
#include <kelvo/packed_byte_array.hpp>
#include <kelvo/string.hpp>
#include <kelvo/string_name.hpp>

#include <algorithm>
#include <cstring>
#include <memory>

namespace kelvo {

using internal::kx;

namespace {

const uint32_t *as_code_points(const char32_t *p_text) noexcept
{
    // char32_t and uint32_t share size and representation; the editor reads
    // the code points as uint32_t.
    return reinterpret_cast<const uint32_t *>(p_text);
}

// Space and the control characters below it.
bool is_edge_space(char32_t p_char) noexcept
{
    // Anything at or below U+0020 counts, such as tab, newline and NUL; other Unicode spaces do
    // not.
    return p_char <= U' ';
}

} // namespace

String::String()
{
    // Even the empty string is a constructed editor value, so the destructor always has one to
    // destroy.
    kx.string_new_with_utf8_chars_and_len(_native_ptr(), "", 0);
}

String::String(const char *p_utf8)
{
    // A null pointer reads as empty text.
    const char *text = p_utf8 != nullptr ? p_utf8 : "";
    kx.string_new_with_utf8_chars_and_len(_native_ptr(), text, static_cast<KXInt>(std::strlen(text)));
}

String::String(const char32_t *p_utf32) : String(std::u32string_view(p_utf32 != nullptr ? p_utf32 : U""))
{
}

String::String(std::u32string_view p_utf32)
{
    // An empty view may carry a null data pointer, so an empty literal is passed instead.
    const char32_t *text = p_utf32.empty() ? U"" : p_utf32.data();
    kx.string_new_with_utf32_chars_and_len(_native_ptr(), as_code_points(text), static_cast<KXInt>(p_utf32.size()));
}

String::String(const StringName &p_name)
{
    kx.string_name_to_string(_native_ptr(), p_name._native_ptr());
}

String String::utf8(const char *p_utf8, int64_t p_len)
{
    if (p_utf8 == nullptr) {
        return String();
    }
    // A negative p_len means the text is NUL-terminated and is measured with strlen.
    const int64_t length = p_len < 0 ? static_cast<int64_t>(std::strlen(p_utf8)) : p_len;
    // The uninitialized tag leaves the slot for the editor's constructor to fill, so the string is
    // not built twice.
    String result(internal::uninitialized);
    kx.string_new_with_utf8_chars_and_len(result._native_ptr(), p_utf8, length);
    return result;
}

String String::num_int64(int64_t p_num, int p_base, bool p_capitalize_hex)
{
    // Bases outside 2 to 36 have no digit characters here; they are reported and give an empty
    // string.
    if (p_base < 2 || p_base > 36) {
        KELVO_BINDING_ERROR("String::num_int64: the base must be from 2 to 36.");
        return String();
    }
    const char *digits = p_capitalize_hex ? "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ" : "0123456789abcdefghijklmnopqrstuvwxyz";
    // The magnitude as unsigned, so that INT64_MIN needs no special case.
    uint64_t magnitude = p_num < 0 ? 0U - static_cast<uint64_t>(p_num) : static_cast<uint64_t>(p_num);
    std::string text;
    // Digits come out least significant first, and the do-while makes zero give "0". For example,
    // -255 in base 16 builds "ff", then "ff-", which the reverse turns into "-ff".
    do {
        text.push_back(digits[magnitude % static_cast<uint64_t>(p_base)]);
        magnitude /= static_cast<uint64_t>(p_base);
    } while (magnitude != 0);
    if (p_num < 0) {
        text.push_back('-');
    }
    std::reverse(text.begin(), text.end());
    return String::utf8(text.data(), static_cast<int64_t>(text.size()));
}

String::String(const String &p_other)
{
    kx.string_new_copy(_native_ptr(), p_other._native_ptr());
}

// The editor's values are shared copy-on-write, so a move is a cheap copy
// that leaves the source as it was.
String::String(String &&p_other) noexcept : String(static_cast<const String &>(p_other))
{
}

String &String::operator=(const String &p_other)
{
    // Self-assignment is skipped, because destroying first would also destroy the source.
    if (this != &p_other) {
        kx.string_destroy(_native_ptr());
        kx.string_new_copy(_native_ptr(), p_other._native_ptr());
    }
    return *this;
}

String &String::operator=(String &&p_other) noexcept
{
    return *this = static_cast<const String &>(p_other);
}

String::~String()
{
    kx.string_destroy(_native_ptr());
}

String String::_copy_of(KXConstStringPtr p_native)
{
    String result(internal::uninitialized);
    kx.string_new_copy(result._native_ptr(), p_native);
    return result;
}

CharString String::utf8() const
{
    // Encoded once, into room for the longest possible encoding: asking the
    // editor for the length first would encode the whole text twice, and
    // the text can be a whole editor buffer.
    constexpr KXInt longest_code_point = 4;
    const KXInt code_points = length();
    if (code_points <= 0) {
        return CharString();
    }
    // For example, 10 code points get 40 bytes.
    const KXInt room = code_points * longest_code_point;
    const auto buffer = std::make_unique_for_overwrite<char[]>(static_cast<size_t>(room));
    const KXInt written = kx.string_to_utf8_chars(_native_ptr(), buffer.get(), room);
    // A written count above the room is taken as the full length needed, and a second pass encodes
    // into a buffer of exactly that size.
    if (written <= room) {
        return CharString(std::string(buffer.get(), static_cast<size_t>(written)));
    }
    // Only an editor that encodes some code point in more than four bytes
    // gets here.
    std::string bytes(static_cast<size_t>(written), '\0');
    kx.string_to_utf8_chars(_native_ptr(), bytes.data(), written);
    return CharString(std::move(bytes));
}

std::u32string String::utf32() const
{
    // The first call, with no buffer, gives the count; the second fills the buffer.
    const KXInt length = kx.string_to_utf32_chars(_native_ptr(), nullptr, 0);
    std::u32string text(static_cast<size_t>(length), U'\0');
    if (length > 0) {
        static_assert(sizeof(char32_t) == sizeof(uint32_t));
        kx.string_to_utf32_chars(_native_ptr(), reinterpret_cast<uint32_t *>(text.data()), length);
    }
    return text;
}

int64_t String::length() const
{
    return kx.string_to_utf32_chars(_native_ptr(), nullptr, 0);
}

bool String::is_empty() const
{
    return length() == 0;
}

String String::strip_edges(bool p_left, bool p_right) const
{
    // Trimming works on code points, so a multi-byte character is never split.
    const std::u32string text = utf32();
    size_t begin = 0;
    size_t end = text.size();
    if (p_left) {
        // begin < end stops an all-space text at begin == end, which gives an empty string; the
        // right-hand scan then stops at once.
        while (begin < end && is_edge_space(text[begin])) {
            ++begin;
        }
    }
    if (p_right) {
        while (end > begin && is_edge_space(text[end - 1])) {
            --end;
        }
    }
    return String(std::u32string_view(text).substr(begin, end - begin));
}

bool String::begins_with(const String &p_prefix) const
{
    // Both sides are converted to UTF-32 on every call; an empty prefix always matches.
    return std::u32string_view(utf32()).starts_with(p_prefix.utf32());
}

bool String::ends_with(const String &p_suffix) const
{
    return std::u32string_view(utf32()).ends_with(p_suffix.utf32());
}

PackedByteArray String::to_utf8_buffer() const
{
    const CharString bytes = utf8();
    PackedByteArray buffer;
    // The resize runs even at length 0, and the copy is then skipped because ptrw is null for an
    // empty array.
    buffer.resize(bytes.length());
    if (bytes.length() > 0) {
        std::memcpy(buffer.ptrw(), bytes.get_data(), static_cast<size_t>(bytes.length()));
    }
    return buffer;
}

String &String::operator+=(const String &p_other)
{
    *this = *this + p_other;
    return *this;
}

bool String::operator==(const String &p_other) const
{
    // Equal only when every code point matches; no normalization is done.
    return utf32() == p_other.utf32();
}

String operator+(const String &p_left, const String &p_right)
{
    // Concatenates the two UTF-32 texts and builds one new editor string from them.
    return String(std::u32string_view(p_left.utf32() + p_right.utf32()));
}

} // namespace kelvo
