// Calls of the editor's own methods (method binds), found once by class and
// method name and called with their arguments in ptrcall form.
#pragma once

#include <kelvo/error_report.hpp>
#include <kelvo/interface_table.hpp>

#include <cstdint>
#include <tuple>
#include <type_traits>

namespace kelvo::internal {

struct MethodBind {
    const char *class_name = nullptr;
    const char *method_name = nullptr;
    // nullptr when the editor has no such method; calls then report it.
    KXMethodBindPtr bind = nullptr;
};

// Looks the method up (hash 0); reports a method the editor lacks.
MethodBind find_method_bind(const char *p_class_name, const char *p_method_name) noexcept;

void report_missing_method(const MethodBind &p_method) noexcept;

// An argument in ptrcall form: integers as int64_t, booleans as one byte,
// objects as a pointer to the object pointer, builtin values as their slot.
template <class S>
struct ScalarArgument {
    S value;
    const void *ptr() const noexcept { return &value; }
};

struct SlotArgument {
    const void *slot;
    const void *ptr() const noexcept { return slot; }
};

template <class T>
auto ptrcall_argument(const T &p_value)
{
    if constexpr (std::is_same_v<T, bool>) {
        return ScalarArgument<KXBool>{p_value ? true_byte : false_byte};
    } else if constexpr (std::is_integral_v<T> || std::is_enum_v<T>) {
        return ScalarArgument<int64_t>{static_cast<int64_t>(p_value)};
    } else if constexpr (std::is_same_v<T, KXObjectPtr>) {
        return ScalarArgument<KXObjectPtr>{p_value};
    } else {
        return SlotArgument{p_value._native_ptr()};
    }
}

template <class R>
R ptrcall_with(const MethodBind &p_method, KXObjectPtr p_self, const KXConstTypePtr *p_args)
{
    if constexpr (std::is_void_v<R>) {
        kx.object_method_bind_ptrcall(p_method.bind, p_self, p_args, nullptr);
    } else if constexpr (std::is_same_v<R, bool>) {
        KXBool result = false_byte;
        kx.object_method_bind_ptrcall(p_method.bind, p_self, p_args, &result);
        return result != false_byte;
    } else if constexpr (std::is_integral_v<R>) {
        int64_t result = 0;
        kx.object_method_bind_ptrcall(p_method.bind, p_self, p_args, &result);
        return static_cast<R>(result);
    } else if constexpr (std::is_same_v<R, KXObjectPtr>) {
        KXObjectPtr result = nullptr;
        kx.object_method_bind_ptrcall(p_method.bind, p_self, p_args, &result);
        return result;
    } else {
        // The editor assigns the result over an initialized value.
        R result;
        kx.object_method_bind_ptrcall(p_method.bind, p_self, p_args, result._native_ptr());
        return result;
    }
}

// Calls the method on p_self (nullptr for a static method). A method the
// editor lacks is reported and answers R's empty value.
template <class R, class... Args>
R call_method(const MethodBind &p_method, KXObjectPtr p_self, const Args &...p_args)
{
    if (p_method.bind == nullptr) {
        report_missing_method(p_method);
        if constexpr (!std::is_void_v<R>) {
            return R();
        } else {
            return;
        }
    }
    if constexpr (sizeof...(Args) == 0) {
        return ptrcall_with<R>(p_method, p_self, nullptr);
    } else {
        const auto arguments = std::make_tuple(ptrcall_argument(p_args)...);
        return std::apply(
            [&](const auto &...p_argument) {
                const KXConstTypePtr pointers[] = {p_argument.ptr()...};
                return ptrcall_with<R>(p_method, p_self, pointers);
            },
            arguments);
    }
}

} // namespace kelvo::internal
