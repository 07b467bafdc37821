// How the binding reports its own faults: to the editor's error log when the
// editor's function is there, to standard error before it is.
#pragma once

#include <cstdint>
#include <string_view>

namespace kelvo::internal {

void report_error(std::string_view p_text, const char *p_function, const char *p_file, int32_t p_line) noexcept;

// The path of a binding source below the folder "bindings/", so that reports
// do not carry the machine's build paths.
constexpr const char *binding_source_path(const char *p_file) noexcept
{
    const std::string_view file(p_file);
    const auto at = file.rfind("bindings/");
    return at == std::string_view::npos ? p_file : p_file + at;
}

} // namespace kelvo::internal

#define KELVO_BINDING_ERROR(m_text)                                                                                    \
    ::kelvo::internal::report_error((m_text), __func__, ::kelvo::internal::binding_source_path(__FILE__), __LINE__)
