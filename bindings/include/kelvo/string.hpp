// The editor's text type.
#pragma once

#include <kelvo/value_slot.hpp>

#include <cstdint>
#include <string>
#include <string_view>

namespace kelvo {

class PackedByteArray;
class StringName;

// The UTF-8 bytes of a String, owned by the caller.
class CharString {
public:
    CharString() = default;
    explicit CharString(std::string p_bytes) : bytes_(std::move(p_bytes)) {}

    const char *get_data() const noexcept { return bytes_.c_str(); }
    int64_t length() const noexcept { return static_cast<int64_t>(bytes_.size()); }
    std::string_view view() const noexcept { return bytes_; }
    const std::string &str() const noexcept { return bytes_; }

    friend bool operator==(const CharString &, const CharString &) = default;

private:
    std::string bytes_;
};

// Text held by the editor. Counted in code points; converts to and from
// UTF-8 and UTF-32.
class String {
public:
    String();
    // UTF-8, up to the terminating NUL; nullptr is the empty text.
    String(const char *p_utf8);
    // UTF-32, up to the terminating NUL; nullptr is the empty text.
    String(const char32_t *p_utf32);
    String(const StringName &p_name);
    explicit String(std::u32string_view p_utf32);

    // p_len bytes of UTF-8, or up to the terminating NUL when p_len < 0.
    static String utf8(const char *p_utf8, int64_t p_len = -1);
    // The number in the given base (2 to 36), '-' first when negative.
    static String num_int64(int64_t p_num, int p_base = 10, bool p_capitalize_hex = false);

    String(const String &p_other);
    String(String &&p_other) noexcept;
    String &operator=(const String &p_other);
    String &operator=(String &&p_other) noexcept;
    ~String();

    CharString utf8() const;
    std::u32string utf32() const;
    int64_t length() const;
    bool is_empty() const;

    // Without the white space (space and control characters) at the chosen
    // ends.
    String strip_edges(bool p_left = true, bool p_right = true) const;
    bool begins_with(const String &p_prefix) const;
    bool ends_with(const String &p_suffix) const;
    PackedByteArray to_utf8_buffer() const;

    String &operator+=(const String &p_other);
    bool operator==(const String &p_other) const;

    // The editor's slot of this value.
    void *_native_ptr() const noexcept { return const_cast<void *>(slot_.ptr()); }
    // A copy of the String in an editor slot.
    static String _copy_of(KXConstStringPtr p_native);
    // Leaves the slot for an editor function to fill; it must be filled
    // before the String is used or destroyed.
    explicit String(internal::UninitializedTag) noexcept {}

private:
    internal::ValueSlot slot_;
};

String operator+(const String &p_left, const String &p_right);

} // namespace kelvo
