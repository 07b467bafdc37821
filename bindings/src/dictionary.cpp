#include <kelvo/dictionary.hpp>
#include <kelvo/interface_table.hpp>

namespace kelvo {

using internal::kx;

Dictionary::Dictionary()
{
    kx.dictionary_new(_native_ptr());
}

Dictionary::Dictionary(const Dictionary &p_other)
{
    kx.dictionary_new_copy(_native_ptr(), p_other._native_ptr());
}

// Dictionaries are shared copy-on-write inside the editor; a move is a cheap
// copy.
Dictionary::Dictionary(Dictionary &&p_other) noexcept : Dictionary(static_cast<const Dictionary &>(p_other))
{
}

Dictionary &Dictionary::operator=(const Dictionary &p_other)
{
    if (this != &p_other) {
        kx.dictionary_destroy(_native_ptr());
        kx.dictionary_new_copy(_native_ptr(), p_other._native_ptr());
    }
    return *this;
}

Dictionary &Dictionary::operator=(Dictionary &&p_other) noexcept
{
    return *this = static_cast<const Dictionary &>(p_other);
}

Dictionary::~Dictionary()
{
    kx.dictionary_destroy(_native_ptr());
}

int64_t Dictionary::size() const
{
    return kx.dictionary_size(_native_ptr());
}

Variant &Dictionary::operator[](const Variant &p_key)
{
    // The editor inserts a missing key, so the value's slot always exists.
    return *static_cast<Variant *>(kx.dictionary_operator_index(_native_ptr(), p_key._native_ptr()));
}

} // namespace kelvo
