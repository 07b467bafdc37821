/*
 * Sends a binding error to the editor's print_error once the interface table has one, and to
 * standard error before then, as a message line followed by a location line. If copying the text
 * throws, a fixed line is written instead.
 */
#include <kelvo/error_report.hpp>
#include <kelvo/interface_table.hpp>

#include <cstdio>
#include <string>

namespace kelvo::internal {

void report_error(std::string_view p_text, const char *p_function, const char *p_file, int32_t p_line) noexcept
{
    try {
        const std::string text(p_text);
        if (kx.print_error != nullptr) {
            kx.print_error(text.c_str(), p_function, p_file, p_line, false_byte);
            return;
        }
        std::fprintf(stderr, "ERROR: %s\n   at: %s (%s:%d)\n", text.c_str(), p_function, p_file, static_cast<int>(p_line));
    } catch (...) {
        std::fputs("ERROR: out of memory while reporting an error\n", stderr);
    }
}

} // namespace kelvo::internal
