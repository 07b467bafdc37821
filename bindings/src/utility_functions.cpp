/*
 * Forwards output and error reports from the extension to the editor through the interface table.
 * emit_variants turns a span of Variants into the array of native pointers that the print, warning
 * and error entries expect. _err_print_error sends one message to the warning or the error entry,
 * with the editor-notify flag turned into the editor's byte-sized boolean.
 */
#include <kelvo/interface_table.hpp>
#include <kelvo/string.hpp>
#include <kelvo/utility_functions.hpp>

#include <vector>

namespace kelvo {

using internal::kx;

void UtilityFunctions::emit_variants(Channel p_channel, const Variant *p_parts, std::size_t p_count)
{
    // The pointers refer into p_parts, which must outlive the call; for a p_count of zero, an
    // empty vector's data is passed with count 0.
    std::vector<KXConstVariantPtr> pointers;
    pointers.reserve(p_count);
    for (std::size_t i = 0; i < p_count; ++i) {
        pointers.push_back(p_parts[i]._native_ptr());
    }
    const auto count = static_cast<KXInt>(p_count);
    switch (p_channel) {
    case Channel::print:
        kx.print(pointers.data(), count);
        break;
    case Channel::warning:
        kx.push_warning(pointers.data(), count);
        break;
    case Channel::error:
        kx.push_error(pointers.data(), count);
        break;
    }
}

void _err_print_error(const char *p_function, const char *p_file, int32_t p_line, const char *p_description,
                      bool p_editor_notify, bool p_is_warning)
{
    const KXBool notify = p_editor_notify ? internal::true_byte : internal::false_byte;
    if (p_is_warning) {
        kx.print_warning(p_description, p_function, p_file, p_line, notify);
    } else {
        kx.print_error(p_description, p_function, p_file, p_line, notify);
    }
}

void _err_print_error(const char *p_function, const char *p_file, int32_t p_line, const String &p_description,
                      bool p_editor_notify, bool p_is_warning)
{
    _err_print_error(p_function, p_file, p_line, p_description.utf8().get_data(), p_editor_notify, p_is_warning);
}

} // namespace kelvo
