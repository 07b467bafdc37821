// Arrays whose elements all have one type, typed as they are made.
#pragma once

#include <kelvo/array.hpp>
#include <kelvo/dictionary.hpp>
#include <kelvo/string.hpp>

namespace kelvo {

template <class T>
struct TypedArrayElement;

template <>
struct TypedArrayElement<Dictionary> {
    static constexpr Variant::Type type = Variant::DICTIONARY;
};

template <>
struct TypedArrayElement<String> {
    static constexpr Variant::Type type = Variant::STRING;
};

template <class T>
class TypedArray : public Array {
public:
    TypedArray() { set_typed(TypedArrayElement<T>::type); }

    void push_back(const T &p_value) { Array::push_back(Variant(p_value)); }
    void push_front(const T &p_value) { Array::push_front(Variant(p_value)); }
    void insert(int64_t p_index, const T &p_value) { Array::insert(p_index, Variant(p_value)); }

    // A copy of the element as T; T's empty value for an index out of range.
    T get(int64_t p_index) const { return static_cast<T>(Array::operator[](p_index)); }
};

} // namespace kelvo
