// A value of any editor type.
#pragma once

#include <kelvo/value_slot.hpp>

#include <concepts>
#include <cstdint>

namespace kelvo {

class Array;
class Dictionary;
class Object;
class PackedByteArray;
class String;
class StringName;

class Variant {
public:
    enum Type {
        NIL = KX_VARIANT_TYPE_NIL,
        BOOL = KX_VARIANT_TYPE_BOOL,
        INT = KX_VARIANT_TYPE_INT,
        FLOAT = KX_VARIANT_TYPE_FLOAT,
        STRING = KX_VARIANT_TYPE_STRING,
        STRING_NAME = KX_VARIANT_TYPE_STRING_NAME,
        OBJECT = KX_VARIANT_TYPE_OBJECT,
        DICTIONARY = KX_VARIANT_TYPE_DICTIONARY,
        ARRAY = KX_VARIANT_TYPE_ARRAY,
        PACKED_BYTE_ARRAY = KX_VARIANT_TYPE_PACKED_BYTE_ARRAY,
        VARIANT_MAX = KX_VARIANT_TYPE_MAX,
    };

    Variant();
    Variant(bool p_value);
    // Every integer becomes the editor's 64-bit integer.
    template <std::integral I>
        requires(!std::same_as<I, bool>)
    Variant(I p_value) : Variant(static_cast<int64_t>(p_value), Int64Tag{})
    {
    }
    Variant(double p_value);
    Variant(const char *p_utf8);
    Variant(const char32_t *p_utf32);
    Variant(const String &p_value);
    Variant(const StringName &p_value);
    Variant(const Dictionary &p_value);
    Variant(const Array &p_value);
    Variant(const PackedByteArray &p_value);
    // The object's editor object; nil for nullptr.
    Variant(const Object *p_object);

    Variant(const Variant &p_other);
    Variant(Variant &&p_other) noexcept;
    Variant &operator=(const Variant &p_other);
    Variant &operator=(Variant &&p_other) noexcept;
    ~Variant();

    Type get_type() const;
    bool is_nil() const { return get_type() == NIL; }

    // The value when the variant holds that type (integers and floats
    // convert into each other, integers into bool); otherwise the type's
    // empty value.
    explicit operator bool() const;
    explicit operator int64_t() const;
    explicit operator int32_t() const;
    explicit operator double() const;
    explicit operator String() const;
    explicit operator StringName() const;
    explicit operator Dictionary() const;
    explicit operator Array() const;
    explicit operator PackedByteArray() const;
    // The editor object held, nullptr for anything else.
    KXObjectPtr to_object_ptr() const;

    void *_native_ptr() const noexcept { return const_cast<void *>(slot_.ptr()); }
    // Leaves the slot for an editor function to fill.
    explicit Variant(internal::UninitializedTag) noexcept {}

private:
    struct Int64Tag {};
    Variant(int64_t p_value, Int64Tag);
    void from_type(Type p_type, const void *p_value);
    bool to_type(Type p_type, void *r_value) const;

    internal::VariantSlot slot_;
};

} // namespace kelvo
