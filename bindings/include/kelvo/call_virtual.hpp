// The call adapter through which the editor calls an extension class's
// virtual operation: one template over the member function, so that every
// operation's adapter is the same code with its own conversions.
//
// Arguments arrive as an array of pointers to the editor's values, results go
// to a pointer to an initialized editor value:
//   String argument   copied for the duration of the call
//   int32_t argument  the low 32 bits of the editor's 64-bit integer
//   bool argument     one byte, any non-zero byte is true
//   bool result       exactly one byte, 1 or 0
//   String, Array, TypedArray, Dictionary result: assigned over the value
//   no result         the result pointer is not touched
#pragma once

#include <kelvo/array.hpp>
#include <kelvo/dictionary.hpp>
#include <kelvo/error_report.hpp>
#include <kelvo/interface_table.hpp>
#include <kelvo/string.hpp>
#include <kelvo/wrapped.hpp>

#include <cstdint>
#include <cstring>
#include <exception>
#include <string>
#include <type_traits>
#include <utility>

namespace kelvo {

namespace internal {

template <class>
inline constexpr bool unsupported_type = false;

template <class T>
T read_argument(KXConstTypePtr p_argument)
{
    if constexpr (std::is_same_v<T, String>) {
        return String::_copy_of(p_argument);
    } else if constexpr (std::is_same_v<T, bool>) {
        return *static_cast<const KXBool *>(p_argument) != false_byte;
    } else if constexpr (std::is_same_v<T, int32_t>) {
        int64_t value = 0;
        std::memcpy(&value, p_argument, sizeof(value));
        return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(value)));
    } else if constexpr (std::is_same_v<T, int64_t>) {
        int64_t value = 0;
        std::memcpy(&value, p_argument, sizeof(value));
        return value;
    } else {
        static_assert(unsupported_type<T>, "no conversion from the editor for this argument type");
    }
}

template <class T>
void write_result(KXTypePtr r_result, const T &p_value)
{
    if constexpr (std::is_same_v<T, bool>) {
        *static_cast<KXBool *>(r_result) = p_value ? true_byte : false_byte;
    } else if constexpr (std::is_same_v<T, int32_t> || std::is_same_v<T, int64_t>) {
        const int64_t value = p_value;
        std::memcpy(r_result, &value, sizeof(value));
    } else if constexpr (std::is_same_v<T, String>) {
        kx.string_destroy(r_result);
        kx.string_new_copy(r_result, p_value._native_ptr());
    } else if constexpr (std::is_base_of_v<Array, T>) {
        kx.array_assign(r_result, p_value._native_ptr());
    } else if constexpr (std::is_same_v<T, Dictionary>) {
        kx.dictionary_destroy(r_result);
        kx.dictionary_new_copy(r_result, p_value._native_ptr());
    } else {
        static_assert(unsupported_type<T>, "no conversion to the editor for this result type");
    }
}

template <class Method>
struct MemberFunction;

template <class C, class R, class... Args>
struct MemberFunction<R (C::*)(Args...)> {
    using Class = C;

    template <auto Method, std::size_t... I>
    static void call(C *p_self, [[maybe_unused]] const KXConstTypePtr *p_args, [[maybe_unused]] KXTypePtr r_result,
                     std::index_sequence<I...>)
    {
        if constexpr (std::is_void_v<R>) {
            (p_self->*Method)(read_argument<std::remove_cvref_t<Args>>(p_args[I])...);
        } else {
            write_result<std::remove_cvref_t<R>>(r_result,
                                                 (p_self->*Method)(read_argument<std::remove_cvref_t<Args>>(p_args[I])...));
        }
    }

    static constexpr std::size_t arity = sizeof...(Args);
};

void report_virtual_call_failure(const char *p_what) noexcept;

} // namespace internal

// The adapter for one member function; the editor's first argument becomes
// its first parameter. Nothing escapes to the editor: a failure inside the
// operation is reported, and the result is then left as it was.
template <auto Method>
void call_virtual(KXClassInstancePtr p_instance, const KXConstTypePtr *p_args, KXTypePtr r_result) noexcept
{
    using Signature = internal::MemberFunction<decltype(Method)>;
    using Class = typename Signature::Class;
    Class *self = static_cast<Class *>(static_cast<Wrapped *>(p_instance));
    try {
        Signature::template call<Method>(self, p_args, r_result, std::make_index_sequence<Signature::arity>{});
    } catch (const std::exception &error) {
        internal::report_virtual_call_failure(error.what());
    } catch (...) {
        internal::report_virtual_call_failure("unknown failure");
    }
}

} // namespace kelvo
