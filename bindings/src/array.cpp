#include <kelvo/array.hpp>
#include <kelvo/error_report.hpp>
#include <kelvo/interface_table.hpp>
#include <kelvo/string.hpp>
#include <kelvo/string_name.hpp>

#include <cstddef>
#include <new>

namespace kelvo {

using internal::kx;

namespace {

// Where a write through an index out of range goes, so that it changes no
// array. One per thread; trivially destructible storage, so that it does not
// keep the library loaded, and renewed each time it is handed out.
Variant &scratch_variant()
{
    alignas(Variant) thread_local std::byte storage[sizeof(Variant)];
    thread_local bool holds_value = false;
    Variant *scratch = std::launder(reinterpret_cast<Variant *>(storage));
    if (holds_value) {
        scratch->~Variant();
    }
    scratch = new (storage) Variant();
    holds_value = true;
    return *scratch;
}

void report_out_of_range(int64_t p_index, int64_t p_size)
{
    KELVO_BINDING_ERROR(("Array index " + String::num_int64(p_index) + " is out of range (size " +
                         String::num_int64(p_size) + ").")
                            .utf8()
                            .view());
}

} // namespace

Array::Array()
{
    kx.array_new(_native_ptr());
}

Array::Array(const Array &p_other)
{
    kx.array_new_copy(_native_ptr(), p_other._native_ptr());
}

// Arrays are shared copy-on-write inside the editor; a move is a cheap copy.
Array::Array(Array &&p_other) noexcept : Array(static_cast<const Array &>(p_other))
{
}

Array &Array::operator=(const Array &p_other)
{
    if (this != &p_other) {
        kx.array_assign(_native_ptr(), p_other._native_ptr());
    }
    return *this;
}

Array &Array::operator=(Array &&p_other) noexcept
{
    return *this = static_cast<const Array &>(p_other);
}

Array::~Array()
{
    kx.array_destroy(_native_ptr());
}

int64_t Array::size() const
{
    return kx.array_size(_native_ptr());
}

Variant &Array::operator[](int64_t p_index)
{
    KXVariantPtr element = kx.array_operator_index(_native_ptr(), p_index);
    if (element == nullptr) {
        report_out_of_range(p_index, size());
        return scratch_variant();
    }
    // The element's slot is a variant slot, which is all a Variant is.
    return *static_cast<Variant *>(element);
}

Variant Array::operator[](int64_t p_index) const
{
    const KXVariantPtr element = kx.array_operator_index(_native_ptr(), p_index);
    if (element == nullptr) {
        report_out_of_range(p_index, size());
        return Variant();
    }
    Variant copy(internal::uninitialized);
    kx.variant_new_copy(copy._native_ptr(), element);
    return copy;
}

void Array::push_back(const Variant &p_value)
{
    kx.array_push_back(_native_ptr(), p_value._native_ptr());
}

void Array::push_front(const Variant &p_value)
{
    insert(0, p_value);
}

void Array::insert(int64_t p_index, const Variant &p_value)
{
    kx.array_insert(_native_ptr(), p_index, p_value._native_ptr());
}

bool Array::is_typed() const
{
    return get_typed_builtin() != Variant::NIL;
}

Variant::Type Array::get_typed_builtin() const
{
    return static_cast<Variant::Type>(kx.array_get_typed_builtin(_native_ptr()));
}

void Array::set_typed(Variant::Type p_type)
{
    // Builtin element types carry no class name.
    const StringName no_class;
    kx.array_set_typed(_native_ptr(), static_cast<KXVariantType>(p_type), no_class._native_ptr());
}

} // namespace kelvo
