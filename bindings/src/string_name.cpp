/*
 * Wraps a name value that lives in the editor, reached through the kx interface table. Each
 * constructor sets up the native storage behind _native_ptr() with one table call, and the
 * destructor releases it with string_name_destroy. Copy and move both make a fresh native copy, so
 * the source stays valid after a move. Text comes out through a String, and equality compares
 * those UTF-8 texts.
 */
#include <kelvo/interface_table.hpp>
#include <kelvo/string.hpp>
#include <kelvo/string_name.hpp>

#include <cstring>

namespace kelvo {

using internal::kx;

StringName::StringName()
{
    kx.string_name_new_with_utf8_chars_and_len(_native_ptr(), "", 0);
}

StringName::StringName(const char *p_utf8)
{
    // A null pointer is taken as the empty text, so strlen never sees null.
    const char *text = p_utf8 != nullptr ? p_utf8 : "";
    kx.string_name_new_with_utf8_chars_and_len(_native_ptr(), text, static_cast<KXInt>(std::strlen(text)));
}

StringName::StringName(const char32_t *p_utf32) : StringName(String(p_utf32))
{
}

StringName::StringName(const String &p_text)
{
    kx.string_name_new_from_string(_native_ptr(), p_text._native_ptr());
}

StringName::StringName(const StringName &p_other)
{
    kx.string_name_new_copy(_native_ptr(), p_other._native_ptr());
}

// Names are shared inside the editor; a move is a cheap copy.
StringName::StringName(StringName &&p_other) noexcept : StringName(static_cast<const StringName &>(p_other))
{
}

StringName &StringName::operator=(const StringName &p_other)
{
    // Without this check the destroy would release the very name that is about to be copied.
    if (this != &p_other) {
        kx.string_name_destroy(_native_ptr());
        kx.string_name_new_copy(_native_ptr(), p_other._native_ptr());
    }
    return *this;
}

StringName &StringName::operator=(StringName &&p_other) noexcept
{
    return *this = static_cast<const StringName &>(p_other);
}

StringName::~StringName()
{
    kx.string_name_destroy(_native_ptr());
}

std::string StringName::utf8() const
{
    return _utf8_of(_native_ptr());
}

bool StringName::operator==(const StringName &p_other) const
{
    return utf8() == p_other.utf8();
}

StringName StringName::_copy_of(KXConstStringNamePtr p_native)
{
    // Built uninitialized because string_name_new_copy below constructs the native storage itself.
    StringName result(internal::uninitialized);
    kx.string_name_new_copy(result._native_ptr(), p_native);
    return result;
}

std::string StringName::_utf8_of(KXConstStringNamePtr p_native)
{
    String text(internal::uninitialized);
    kx.string_name_to_string(text._native_ptr(), p_native);
    return text.utf8().str();
}

} // namespace kelvo
