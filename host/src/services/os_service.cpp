// The OS singleton: the system's random source and its CA certificates.
#include "../core_classes.hpp"
#include "../editor_impl.hpp"
#include "../os/os.hpp"
#include "../ptrcall.hpp"

#include <algorithm>

namespace kelvo::host::detail {
namespace {

// (count: int) -> PackedByteArray of count bytes (count + the test delta)
void get_entropy(Object *, const KXConstTypePtr *arguments, KXTypePtr result) {
    const std::int64_t asked = argument<std::int64_t>(arguments, 0);
    Editor::Impl *editor = current_editor();
    const std::int64_t delta = editor != nullptr ? editor->options.entropy_size_delta : 0;
    const std::int64_t count = std::max<std::int64_t>(0, asked + delta);
    PackedByteArray bytes;
    bytes.resize(static_cast<std::size_t>(count));
    std::string error;
    if (count > 0 && !os::fill_random(bytes.mutable_data(), bytes.size(), error)) {
        report_editor_error("OS.get_entropy", "the system's random source failed: " + error);
        bytes.resize(0);
    }
    set_result(result, std::move(bytes));
}

// () -> String: the system's trusted certificates (or the editor's
// configured file of them) as PEM text, or "" when they cannot be read
void get_system_ca_certificates(Object *, const KXConstTypePtr *, KXTypePtr result) {
    const Editor::Impl *editor = current_editor();
    String certificates;
    if (editor != nullptr) {
        const std::optional<std::string> text = editor->options.ca_file.empty()
                                                    ? os::system_ca_certificates()
                                                    : os::read_certificate_file(editor->options.ca_file);
        if (text) {
            certificates = String::from_utf8(*text);
        }
    }
    set_result(result, std::move(certificates));
}

} // namespace

std::vector<MethodBind> os_methods() {
    return {
        {"OS", "get_entropy", false, &get_entropy},
        {"OS", "get_system_ca_certificates", false, &get_system_ca_certificates},
    };
}

} // namespace kelvo::host::detail
