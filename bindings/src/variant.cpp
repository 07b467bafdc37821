/*
 * Wraps the editor's dynamically typed value behind _native_ptr(), using kx tables indexed by
 * Variant::Type to construct and extract values. Constructors hand from_type a pointer to the
 * value's ptrcall form. The conversion operators go through to_type or builtin_from, which extract
 * only when the held type matches exactly and otherwise fall back. The numeric conversions fall
 * back on one another: bool from int, int from float or bool, and double from int. Copying and
 * moving both make a new native copy, and every instance is released with variant_destroy.
 */
#include <kelvo/array.hpp>
#include <kelvo/dictionary.hpp>
#include <kelvo/error_report.hpp>
#include <kelvo/interface_table.hpp>
#include <kelvo/object.hpp>
#include <kelvo/packed_byte_array.hpp>
#include <kelvo/string.hpp>
#include <kelvo/string_name.hpp>
#include <kelvo/variant.hpp>

namespace kelvo {

using internal::kx;

namespace {

// A value of a builtin type converted out of a variant that holds it, or
// the type's empty value.
template <class T>
T builtin_from(const Variant &p_variant, Variant::Type p_type)
{
    // A type mismatch yields a default-constructed T, for example an empty String from a variant
    // holding INT; no conversion between types is attempted.
    if (p_variant.get_type() != p_type) {
        return T();
    }
    T result(internal::uninitialized);
    kx.variant_to_type[p_type](result._native_ptr(), p_variant._native_ptr());
    return result;
}

} // namespace

void Variant::from_type(Type p_type, const void *p_value)
{
    // The editor's constructor takes the value in its ptrcall form and only
    // reads it.
    kx.variant_from_type[p_type](_native_ptr(), const_cast<void *>(p_value));
}

bool Variant::to_type(Type p_type, void *r_value) const
{
    if (get_type() != p_type) {
        return false;
    }
    // r_value must point to storage in the ptrcall form of p_type, such as a KXBool for BOOL or an
    // int64_t for INT.
    kx.variant_to_type[p_type](r_value, _native_ptr());
    return true;
}

Variant::Variant()
{
    kx.variant_new_nil(_native_ptr());
}

Variant::Variant(bool p_value)
{
    // The editor's bool is a byte, so the C++ bool is first turned into true_byte or false_byte.
    const KXBool value = p_value ? internal::true_byte : internal::false_byte;
    from_type(BOOL, &value);
}

Variant::Variant(int64_t p_value, Int64Tag)
{
    from_type(INT, &p_value);
}

Variant::Variant(double p_value)
{
    from_type(FLOAT, &p_value);
}

Variant::Variant(const char *p_utf8) : Variant(String(p_utf8))
{
}

Variant::Variant(const char32_t *p_utf32) : Variant(String(p_utf32))
{
}

Variant::Variant(const String &p_value)
{
    from_type(STRING, p_value._native_ptr());
}

Variant::Variant(const StringName &p_value)
{
    from_type(STRING_NAME, p_value._native_ptr());
}

Variant::Variant(const Dictionary &p_value)
{
    from_type(DICTIONARY, p_value._native_ptr());
}

Variant::Variant(const Array &p_value)
{
    from_type(ARRAY, p_value._native_ptr());
}

Variant::Variant(const PackedByteArray &p_value)
{
    from_type(PACKED_BYTE_ARRAY, p_value._native_ptr());
}

Variant::Variant(const Object *p_object)
{
    // A null object, or one without an editor object, becomes nil rather than an OBJECT variant.
    if (p_object == nullptr || p_object->_owner == nullptr) {
        kx.variant_new_nil(_native_ptr());
        return;
    }
    const KXObjectPtr object = p_object->_owner;
    from_type(OBJECT, &object);
}

Variant::Variant(const Variant &p_other)
{
    kx.variant_new_copy(_native_ptr(), p_other._native_ptr());
}

// Values are shared inside the editor; a move is a cheap copy.
Variant::Variant(Variant &&p_other) noexcept : Variant(static_cast<const Variant &>(p_other))
{
}

Variant &Variant::operator=(const Variant &p_other)
{
    if (this != &p_other) {
        kx.variant_destroy(_native_ptr());
        kx.variant_new_copy(_native_ptr(), p_other._native_ptr());
    }
    return *this;
}

Variant &Variant::operator=(Variant &&p_other) noexcept
{
    return *this = static_cast<const Variant &>(p_other);
}

Variant::~Variant()
{
    kx.variant_destroy(_native_ptr());
}

Variant::Type Variant::get_type() const
{
    return static_cast<Type>(kx.variant_get_type(_native_ptr()));
}

Variant::operator bool() const
{
    KXBool value = internal::false_byte;
    if (to_type(BOOL, &value)) {
        return value != internal::false_byte;
    }
    // Values that are not bools count as true when their integer value is non-zero, so a FLOAT of
    // 0.5 truncates to 0 and gives false.
    return static_cast<int64_t>(*this) != 0;
}

Variant::operator int64_t() const
{
    int64_t value = 0;
    if (to_type(INT, &value)) {
        return value;
    }
    double real = 0.0;
    if (to_type(FLOAT, &real)) {
        // Truncates toward zero: 2.9 gives 2 and -2.9 gives -2; other types, such as STRING, end
        // up giving 0.
        return static_cast<int64_t>(real);
    }
    KXBool flag = internal::false_byte;
    if (to_type(BOOL, &flag)) {
        return flag != internal::false_byte ? 1 : 0;
    }
    return 0;
}

Variant::operator int32_t() const
{
    // The low 32 bits, as the editor's integers reach 32-bit parameters.
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(static_cast<int64_t>(*this))));
}

Variant::operator double() const
{
    double value = 0.0;
    if (to_type(FLOAT, &value)) {
        return value;
    }
    // Other types go through the integer conversion, so true gives 1.0 and a STRING gives 0.0.
    return static_cast<double>(static_cast<int64_t>(*this));
}

Variant::operator String() const
{
    return builtin_from<String>(*this, STRING);
}

Variant::operator StringName() const
{
    return builtin_from<StringName>(*this, STRING_NAME);
}

Variant::operator Dictionary() const
{
    return builtin_from<Dictionary>(*this, DICTIONARY);
}

Variant::operator Array() const
{
    return builtin_from<Array>(*this, ARRAY);
}

Variant::operator PackedByteArray() const
{
    return builtin_from<PackedByteArray>(*this, PACKED_BYTE_ARRAY);
}

KXObjectPtr Variant::to_object_ptr() const
{
    KXObjectPtr object = nullptr;
    to_type(OBJECT, &object);
    return object;
}

} // namespace kelvo
