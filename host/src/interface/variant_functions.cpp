// Variants and their conversions to and from the ptrcall form of each type.
#include "guard.hpp"
#include "interface_functions.hpp"
#include "slots.hpp"

#include "../ptrcall.hpp"

#include <cmath>

namespace kelvo::host::interface {

using detail::construct_in;
using detail::guarded;
using detail::slot;

void variant_new_copy(KXUninitializedVariantPtr r_dest, KXConstVariantPtr p_src) noexcept {
    construct_in<Value>(r_dest, slot<Value>(p_src));
}

void variant_new_nil(KXUninitializedVariantPtr r_dest) noexcept {
    construct_in<Value>(r_dest);
}

void variant_destroy(KXVariantPtr p_self) noexcept {
    detail::destroy_in<Value>(p_self);
}

// This reads the held type without converting the value.
KXVariantType variant_get_type(KXConstVariantPtr p_self) noexcept {
    return slot<Value>(p_self).type();
}

namespace {

// ---- value in ptrcall form -> new variant

template <class T> void variant_from(KXUninitializedVariantPtr r_variant, KXTypePtr p_value) {
    // The ptrcall slot holds a T directly. This one template serves int, float, String,
    // StringName, Dictionary, Array and PackedByteArray.
    construct_in<Value>(r_variant, slot<T>(p_value));
}

void variant_from_nil(KXUninitializedVariantPtr r_variant, KXTypePtr) {
    construct_in<Value>(r_variant);
}

void variant_from_bool(KXUninitializedVariantPtr r_variant, KXTypePtr p_value) {
    // Any non-zero KXBool counts as true.
    construct_in<Value>(r_variant, slot<KXBool>(p_value) != 0);
}

void variant_from_object(KXUninitializedVariantPtr r_variant, KXTypePtr p_value) {
    // The raw object pointer is wrapped in an ObjectRef without being looked up in the object
    // database.
    construct_in<Value>(r_variant, ObjectRef{slot<KXObjectPtr>(p_value)});
}

// Wrapped so that no exception escapes into the extension.
template <void (*Convert)(KXUninitializedVariantPtr, KXTypePtr)>
void guarded_variant_from(KXUninitializedVariantPtr r_variant, KXTypePtr p_value) noexcept {
    // The template parameter makes each converter its own function with the plain C signature. Its
    // address can then be handed to the extension as a function pointer.
    guarded("variant_from_type", [&] { Convert(r_variant, p_value); });
}

// ---- variant -> new value in ptrcall form, converting where the editor would

double number_of(const Value &value) noexcept {
    // Only int, float and bool have a number; every other type yields 0.0. For example, true gives
    // 1.0 and a String gives 0.0.
    if (value.is<std::int64_t>()) {
        return static_cast<double>(value.as<std::int64_t>());
    }
    if (value.is<double>()) {
        return value.as<double>();
    }
    if (value.is<bool>()) {
        return value.as<bool>() ? 1.0 : 0.0;
    }
    return 0.0;
}

std::int64_t integer_of(const Value &value) noexcept {
    // Integers are returned as they are, not through a double, which would lose precision above
    // 2^53.
    if (value.is<std::int64_t>()) {
        return value.as<std::int64_t>();
    }
    const double number = number_of(value);
    // NaN and infinities give 0. Finite values truncate toward zero, so 2.9 gives 2 and -2.9 gives
    // -2.
    return std::isfinite(number) ? static_cast<std::int64_t>(number) : 0;
}

void bool_from_variant(KXUninitializedTypePtr r_value, KXVariantPtr p_variant) {
    const Value &value = slot<Value>(p_variant);
    // A bool is kept as it is. Any other value is true when its number is non-zero, so 0.5 gives
    // true while a String or an object gives false.
    slot<KXBool>(r_value) = (value.is<bool>() ? value.as<bool>() : number_of(value) != 0.0) ? detail::kx_true : detail::kx_false;
}

void int_from_variant(KXUninitializedTypePtr r_value, KXVariantPtr p_variant) {
    slot<std::int64_t>(r_value) = integer_of(slot<Value>(p_variant));
}

void float_from_variant(KXUninitializedTypePtr r_value, KXVariantPtr p_variant) {
    slot<double>(r_value) = number_of(slot<Value>(p_variant));
}

void string_from_variant(KXUninitializedTypePtr r_value, KXVariantPtr p_variant) {
    const Value &value = slot<Value>(p_variant);
    // A String is copied and a StringName is converted to a String. Any other type gets its
    // textual form, read as UTF-8.
    if (value.is<String>()) {
        construct_in<String>(r_value, value.as<String>());
    } else if (value.is<StringName>()) {
        construct_in<String>(r_value, value.as<StringName>().to_string());
    } else {
        construct_in<String>(r_value, String::from_utf8(value.to_text()));
    }
}

void string_name_from_variant(KXUninitializedTypePtr r_value, KXVariantPtr p_variant) {
    const Value &value = slot<Value>(p_variant);
    // This mirrors string_from_variant: a StringName is copied, a String is converted, and any
    // other type is named by its text.
    if (value.is<StringName>()) {
        construct_in<StringName>(r_value, value.as<StringName>());
    } else if (value.is<String>()) {
        construct_in<StringName>(r_value, value.as<String>());
    } else {
        construct_in<StringName>(r_value, value.to_text());
    }
}

void object_from_variant(KXUninitializedTypePtr r_value, KXVariantPtr p_variant) {
    const Value &value = slot<Value>(p_variant);
    // A variant that holds no object yields a null pointer, and no error is reported.
    slot<KXObjectPtr>(r_value) = value.is<ObjectRef>() ? value.as<ObjectRef>().object : nullptr;
}

// Dictionary, Array, PackedByteArray: a copy, or an empty value of the type.
template <class T> void same_type_from_variant(KXUninitializedTypePtr r_value, KXVariantPtr p_variant) {
    // A value of another type yields a default-constructed, empty T, and no error is reported.
    const Value &value = slot<Value>(p_variant);
    if (value.is<T>()) {
        construct_in<T>(r_value, value.as<T>());
    } else {
        construct_in<T>(r_value);
    }
}

// Nil has no storage, so the destination slot is left untouched.
void nil_from_variant(KXUninitializedTypePtr, KXVariantPtr) {}

template <void (*Convert)(KXUninitializedTypePtr, KXVariantPtr)>
void guarded_from_variant(KXUninitializedTypePtr r_value, KXVariantPtr p_variant) noexcept {
    // The guard takes a different name here than in the other direction, so reported failures show
    // which way the conversion ran.
    guarded("variant_to_type", [&] { Convert(r_value, p_variant); });
}

} // namespace

// Each type maps to its own instantiation. An unknown type is reported and gives nullptr, so
// callers must check the result before calling it.
KXVariantFromTypeConstructorFunc get_variant_from_type_constructor(KXVariantType p_type) noexcept {
    switch (p_type) {
    case KX_VARIANT_TYPE_NIL:
        return &guarded_variant_from<&variant_from_nil>;
    case KX_VARIANT_TYPE_BOOL:
        return &guarded_variant_from<&variant_from_bool>;
    case KX_VARIANT_TYPE_INT:
        return &guarded_variant_from<&variant_from<std::int64_t>>;
    case KX_VARIANT_TYPE_FLOAT:
        return &guarded_variant_from<&variant_from<double>>;
    case KX_VARIANT_TYPE_STRING:
        return &guarded_variant_from<&variant_from<String>>;
    case KX_VARIANT_TYPE_STRING_NAME:
        return &guarded_variant_from<&variant_from<StringName>>;
    case KX_VARIANT_TYPE_OBJECT:
        return &guarded_variant_from<&variant_from_object>;
    case KX_VARIANT_TYPE_DICTIONARY:
        return &guarded_variant_from<&variant_from<Dictionary>>;
    case KX_VARIANT_TYPE_ARRAY:
        return &guarded_variant_from<&variant_from<Array>>;
    case KX_VARIANT_TYPE_PACKED_BYTE_ARRAY:
        return &guarded_variant_from<&variant_from<PackedByteArray>>;
    // KX_VARIANT_TYPE_MAX is a count, not a type. It falls through to the same error as any value
    // outside the enumeration.
    case KX_VARIANT_TYPE_MAX:
        break;
    }
    // The message includes the numeric value that was received.
    detail::report_editor_error("get_variant_from_type_constructor", "there is no variant type " +
                                                                         std::to_string(static_cast<int>(p_type)) +
                                                                         ".");
    return nullptr;
}

// The converters returned here write into uninitialized ptrcall slots. Class types are constructed
// in place, and scalars are assigned directly.
KXTypeFromVariantConstructorFunc get_variant_to_type_constructor(KXVariantType p_type) noexcept {
    switch (p_type) {
    case KX_VARIANT_TYPE_NIL:
        return &guarded_from_variant<&nil_from_variant>;
    case KX_VARIANT_TYPE_BOOL:
        return &guarded_from_variant<&bool_from_variant>;
    case KX_VARIANT_TYPE_INT:
        return &guarded_from_variant<&int_from_variant>;
    case KX_VARIANT_TYPE_FLOAT:
        return &guarded_from_variant<&float_from_variant>;
    case KX_VARIANT_TYPE_STRING:
        return &guarded_from_variant<&string_from_variant>;
    case KX_VARIANT_TYPE_STRING_NAME:
        return &guarded_from_variant<&string_name_from_variant>;
    case KX_VARIANT_TYPE_OBJECT:
        return &guarded_from_variant<&object_from_variant>;
    case KX_VARIANT_TYPE_DICTIONARY:
        return &guarded_from_variant<&same_type_from_variant<Dictionary>>;
    case KX_VARIANT_TYPE_ARRAY:
        return &guarded_from_variant<&same_type_from_variant<Array>>;
    case KX_VARIANT_TYPE_PACKED_BYTE_ARRAY:
        return &guarded_from_variant<&same_type_from_variant<PackedByteArray>>;
    case KX_VARIANT_TYPE_MAX:
        break;
    }
    detail::report_editor_error("get_variant_to_type_constructor", "there is no variant type " +
                                                                       std::to_string(static_cast<int>(p_type)) + ".");
    return nullptr;
}

} // namespace kelvo::host::interface
