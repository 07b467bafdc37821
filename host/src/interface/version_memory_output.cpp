// Version, memory and output functions.
#include "guard.hpp"
#include "interface_functions.hpp"
#include "slots.hpp"

#include <cstdlib>
#include <string>

namespace kelvo::host::interface {

using detail::current_editor;
using detail::guarded;

void get_kelvo_version(KXKelvoVersion *r_version) noexcept {
    if (r_version == nullptr) {
        return;
    }
    // Without a current editor, the version fields come from a default InterfaceVersion and the
    // string is empty.
    const Editor::Impl *editor = current_editor();
    const InterfaceVersion version = editor != nullptr ? editor->options.reported_version : InterfaceVersion{};
    r_version->major = version.major;
    r_version->minor = version.minor;
    r_version->patch = version.patch;
    // The string points into the editor's version_text, so it stays valid only while that editor
    // and its text do.
    r_version->string = editor != nullptr ? editor->version_text.c_str() : "";
}

// malloc's blocks are aligned for any type, as the interface promises. A
// zero-byte request still gets a block of its own.
void *mem_alloc(size_t p_bytes) noexcept {
    return std::malloc(p_bytes == 0 ? 1 : p_bytes);
}

void *mem_realloc(void *p_ptr, size_t p_bytes) noexcept {
    // A null p_ptr behaves like malloc. A zero size is requested as one byte, so the result never
    // depends on how the C library treats realloc with zero.
    return std::realloc(p_ptr, p_bytes == 0 ? 1 : p_bytes);
}

void mem_free(void *p_ptr) noexcept {
    // Freeing a null pointer does nothing.
    std::free(p_ptr);
}

namespace {

std::string text_or_empty(const char *text) {
    // A null C string becomes an empty string, so the description, function and file are never
    // read through null.
    return text == nullptr ? std::string{} : std::string(text);
}

void located_report(std::string_view function_name, OutputType type, const char *p_description,
                    const char *p_function, const char *p_file, int32_t p_line) noexcept {
    guarded(function_name, [&] {
        // Without a current editor, the report is dropped silently.
        if (Editor::Impl *editor = current_editor()) {
            editor->report(type, text_or_empty(p_description),
                           SourceLocation{text_or_empty(p_function), text_or_empty(p_file), p_line});
        }
    });
}

// The parts are joined without separator; each shows as print shows it.
void joined_output(std::string_view function_name, OutputType type, const KXConstVariantPtr *p_parts,
                   KXInt p_count) noexcept {
    guarded(function_name, [&] {
        std::string text;
        // A null array counts as zero parts, and a non-positive count prints empty text. Two parts
        // whose texts are "ab" and "cd" print "abcd".
        for (KXInt i = 0; p_parts != nullptr && i < p_count; ++i) {
            text += detail::slot<Value>(p_parts[i]).to_text();
        }
        if (Editor::Impl *editor = current_editor()) {
            editor->print(type, std::move(text));
        }
    });
}

} // namespace

// The trailing KXBool argument is ignored by all of the located reports.
void print_error(const char *p_description, const char *p_function, const char *p_file, int32_t p_line,
                 KXBool) noexcept {
    located_report("print_error", OutputType::error, p_description, p_function, p_file, p_line);
}

void print_warning(const char *p_description, const char *p_function, const char *p_file, int32_t p_line,
                   KXBool) noexcept {
    located_report("print_warning", OutputType::warning, p_description, p_function, p_file, p_line);
}

void print(const KXConstVariantPtr *p_parts, KXInt p_count) noexcept {
    joined_output("print", OutputType::print, p_parts, p_count);
}

void push_warning(const KXConstVariantPtr *p_parts, KXInt p_count) noexcept {
    joined_output("push_warning", OutputType::warning, p_parts, p_count);
}

void push_error(const KXConstVariantPtr *p_parts, KXInt p_count) noexcept {
    joined_output("push_error", OutputType::error, p_parts, p_count);
}

} // namespace kelvo::host::interface
