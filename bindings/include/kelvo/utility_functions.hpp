// The editor's output: a line of output, a warning or an error, and located
// reports that carry the function, source file and line they belong to.
#pragma once

#include <kelvo/variant.hpp>

#include <array>
#include <cstddef>
#include <cstdint>

namespace kelvo {

class String;

class UtilityFunctions {
public:
    // Each part (text, integer, any value) becomes a Variant; the editor
    // turns them into text, integers in decimal, and joins them without a
    // separator.
    template <class... Parts>
    static void print(const Parts &...p_parts)
    {
        emit(Channel::print, p_parts...);
    }
    template <class... Parts>
    static void push_warning(const Parts &...p_parts)
    {
        emit(Channel::warning, p_parts...);
    }
    template <class... Parts>
    static void push_error(const Parts &...p_parts)
    {
        emit(Channel::error, p_parts...);
    }

private:
    enum class Channel { print, warning, error };

    template <class... Parts>
    static void emit(Channel p_channel, const Parts &...p_parts)
    {
        if constexpr (sizeof...(Parts) == 0) {
            emit_variants(p_channel, nullptr, 0);
        } else {
            const std::array<Variant, sizeof...(Parts)> parts{Variant(p_parts)...};
            emit_variants(p_channel, parts.data(), parts.size());
        }
    }
    static void emit_variants(Channel p_channel, const Variant *p_parts, std::size_t p_count);
};

// A located error (or, with p_is_warning, a warning) in the editor's error
// log.
void _err_print_error(const char *p_function, const char *p_file, int32_t p_line, const char *p_description,
                      bool p_editor_notify = false, bool p_is_warning = false);
void _err_print_error(const char *p_function, const char *p_file, int32_t p_line, const String &p_description,
                      bool p_editor_notify = false, bool p_is_warning = false);

} // namespace kelvo
