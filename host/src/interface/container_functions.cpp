// Arrays, dictionaries and byte arrays.
#include "guard.hpp"
#include "interface_functions.hpp"
#include "slots.hpp"

namespace kelvo::host::interface {

using detail::construct_in;
using detail::guarded;
using detail::report_editor_error;
using detail::slot;

namespace {

// Builds the report for a value a typed array turns away, naming both types through type_name, as
// in "the array is typed to X and refuses a value of type Y."
std::string refusal(const Array &array, const Value &value) {
    return "the array is typed to " + std::string(type_name(array.element_type())) + " and refuses a value of type " +
           std::string(type_name(value.type())) + ".";
}

} // namespace

// ------------------------------------------------------------------ Array

void array_new(KXUninitializedArrayPtr r_dest) noexcept {
    // construct_in builds an empty Array in the caller's uninitialized storage; array_destroy
    // later runs destroy_in on that same storage.
    construct_in<Array>(r_dest);
}

void array_new_copy(KXUninitializedArrayPtr r_dest, KXConstArrayPtr p_src) noexcept {
    // Fills fresh storage with a copy of the source array, whereas array_assign replaces the
    // contents of an array that already exists.
    construct_in<Array>(r_dest, slot<Array>(p_src));
}

void array_destroy(KXArrayPtr p_self) noexcept {
    detail::destroy_in<Array>(p_self);
}

void array_assign(KXArrayPtr p_self, KXConstArrayPtr p_from) noexcept {
    slot<Array>(p_self).assign(slot<Array>(p_from));
}

void array_set_typed(KXArrayPtr p_self, KXVariantType p_type, KXConstStringNamePtr p_class_name) noexcept {
    guarded("array_set_typed", [&] {
        // A null class name becomes an empty StringName, so a type can be set without naming a
        // class.
        const StringName class_name = p_class_name != nullptr ? slot<StringName>(p_class_name) : StringName{};
        // set_typed answers false when it refuses, and the report then states the rule it keeps.
        if (!slot<Array>(p_self).set_typed(p_type, class_name)) {
            report_editor_error("array_set_typed", "only an empty, untyped array can be typed, and only to a type.");
        }
    });
}

KXVariantType array_get_typed_builtin(KXConstArrayPtr p_self) noexcept {
    return slot<Array>(p_self).element_type();
}

KXInt array_size(KXConstArrayPtr p_self) noexcept {
    return static_cast<KXInt>(slot<Array>(p_self).size());
}

KXVariantPtr array_operator_index(KXArrayPtr p_self, KXInt p_index) noexcept {
    return guarded("array_operator_index", KXVariantPtr{nullptr}, [&]() -> KXVariantPtr {
        auto &array = slot<Array>(p_self);
        // Negative indexes are rejected before the cast to size_t, where they would wrap to huge
        // values; for a size of 3 only 0..2 give an element, and 3 gives nullptr with no report.
        if (p_index < 0 || static_cast<std::size_t>(p_index) >= array.size()) {
            return nullptr;
        }
        return &array.at(static_cast<std::size_t>(p_index));
    });
}

void array_push_back(KXArrayPtr p_self, KXConstVariantPtr p_value) noexcept {
    guarded("array_push_back", [&] {
        auto &array = slot<Array>(p_self);
        const Value &value = slot<Value>(p_value);
        // push_back answers false when the array's element type refuses the value, and refusal()
        // names both types.
        if (!array.push_back(value)) {
            report_editor_error("array_push_back", refusal(array, value));
        }
    });
}

void array_insert(KXArrayPtr p_self, KXInt p_index, KXConstVariantPtr p_value) noexcept {
    guarded("array_insert", [&] {
        auto &array = slot<Array>(p_self);
        const Value &value = slot<Value>(p_value);
        // Unlike indexing, insertion accepts the size itself, which appends: for a size of 3 the
        // indexes 0..3 are valid, and 4 is reported as out of range 0..3.
        if (p_index < 0 || static_cast<std::size_t>(p_index) > array.size()) {
            report_editor_error("array_insert", "index " + std::to_string(p_index) + " is out of range 0.." +
                                                    std::to_string(array.size()) + ".");
        } else if (!array.insert(static_cast<std::size_t>(p_index), value)) {
            report_editor_error("array_insert", refusal(array, value));
        }
    });
}

// ------------------------------------------------------------- Dictionary

void dictionary_new(KXUninitializedDictionaryPtr r_dest) noexcept {
    construct_in<Dictionary>(r_dest);
}

void dictionary_new_copy(KXUninitializedDictionaryPtr r_dest, KXConstDictionaryPtr p_src) noexcept {
    construct_in<Dictionary>(r_dest, slot<Dictionary>(p_src));
}

void dictionary_destroy(KXDictionaryPtr p_self) noexcept {
    detail::destroy_in<Dictionary>(p_self);
}

KXInt dictionary_size(KXConstDictionaryPtr p_self) noexcept {
    return static_cast<KXInt>(slot<Dictionary>(p_self).size());
}

KXVariantPtr dictionary_operator_index(KXDictionaryPtr p_self, KXConstVariantPtr p_key) noexcept {
    // Returns the address of whatever the dictionary's operator[] gives for the key; there is no
    // range check, so nullptr comes only from a failure caught by guarded.
    return guarded("dictionary_operator_index", KXVariantPtr{nullptr},
                   [&]() -> KXVariantPtr { return &slot<Dictionary>(p_self)[slot<Value>(p_key)]; });
}

// -------------------------------------------------------- PackedByteArray

void packed_byte_array_new(KXUninitializedPackedByteArrayPtr r_dest) noexcept {
    construct_in<PackedByteArray>(r_dest);
}

void packed_byte_array_new_copy(KXUninitializedPackedByteArrayPtr r_dest, KXConstPackedByteArrayPtr p_src) noexcept {
    construct_in<PackedByteArray>(r_dest, slot<PackedByteArray>(p_src));
}

void packed_byte_array_destroy(KXPackedByteArrayPtr p_self) noexcept {
    detail::destroy_in<PackedByteArray>(p_self);
}

KXInt packed_byte_array_size(KXConstPackedByteArrayPtr p_self) noexcept {
    return static_cast<KXInt>(slot<PackedByteArray>(p_self).size());
}

void packed_byte_array_resize(KXPackedByteArrayPtr p_self, KXInt p_size) noexcept {
    guarded("packed_byte_array_resize", [&] {
        // A negative size is reported and leaves the bytes unchanged, because cast to size_t it
        // would turn into an enormous size.
        if (p_size < 0) {
            report_editor_error("packed_byte_array_resize", "a size cannot be negative.");
            return;
        }
        slot<PackedByteArray>(p_self).resize(static_cast<std::size_t>(p_size));
    });
}

uint8_t *packed_byte_array_operator_index(KXPackedByteArrayPtr p_self, KXInt p_index) noexcept {
    return guarded("packed_byte_array_operator_index", static_cast<uint8_t *>(nullptr), [&]() -> uint8_t * {
        auto &bytes = slot<PackedByteArray>(p_self);
        if (p_index < 0 || static_cast<std::size_t>(p_index) >= bytes.size()) {
            return nullptr;
        }
        // mutable_data gives writable storage, so the caller can change a byte through the
        // pointer; indexes are checked the same way as for arrays.
        return bytes.mutable_data() + p_index;
    });
}

const uint8_t *packed_byte_array_operator_index_const(KXConstPackedByteArrayPtr p_self, KXInt p_index) noexcept {
    // The read-only variant applies the same bounds check through data(), but without guarded; an
    // index outside 0..size-1 gives nullptr.
    const auto &bytes = slot<PackedByteArray>(p_self);
    if (p_index < 0 || static_cast<std::size_t>(p_index) >= bytes.size()) {
        return nullptr;
    }
    return bytes.data() + p_index;
}

} // namespace kelvo::host::interface
