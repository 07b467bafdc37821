// The editor's names: interned text for class, method and singleton names.
#pragma once

#include <kelvo/value_slot.hpp>

#include <string>

namespace kelvo {

class String;

class StringName {
public:
    StringName();
    // UTF-8, up to the terminating NUL.
    StringName(const char *p_utf8);
    // UTF-32, up to the terminating NUL.
    StringName(const char32_t *p_utf32);
    StringName(const String &p_text);

    StringName(const StringName &p_other);
    StringName(StringName &&p_other) noexcept;
    StringName &operator=(const StringName &p_other);
    StringName &operator=(StringName &&p_other) noexcept;
    ~StringName();

    // The name's UTF-8 bytes.
    std::string utf8() const;
    bool operator==(const StringName &p_other) const;

    void *_native_ptr() const noexcept { return const_cast<void *>(slot_.ptr()); }
    // A copy of the name in an editor slot.
    static StringName _copy_of(KXConstStringNamePtr p_native);
    // The UTF-8 text of a name in an editor slot.
    static std::string _utf8_of(KXConstStringNamePtr p_native);
    // Leaves the slot for an editor function to fill; it must be filled
    // before the name is used or destroyed.
    explicit StringName(internal::UninitializedTag) noexcept {}

private:
    internal::ValueSlot slot_;
};

} // namespace kelvo
