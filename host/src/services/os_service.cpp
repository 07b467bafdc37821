// The OS singleton: the system's random source and its CA certificates.
#include "../core_classes.hpp"
#include "../editor_impl.hpp"
#include "../ptrcall.hpp"

#include <sys/random.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <fstream>

namespace kelvo::host::detail {
namespace {

// Fills the bytes from getrandom, which may answer fewer bytes than asked
// for large requests or be interrupted by a signal.
bool fill_random(std::uint8_t *bytes, std::size_t count) {
    std::size_t filled = 0;
    while (filled < count) {
        const ssize_t got = getrandom(bytes + filled, count - filled, 0);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        filled += static_cast<std::size_t>(got);
    }
    return true;
}

// (count: int) -> PackedByteArray of count bytes (count + the test delta)
void get_entropy(Object *, const KXConstTypePtr *arguments, KXTypePtr result) {
    const std::int64_t asked = argument<std::int64_t>(arguments, 0);
    Editor::Impl *editor = current_editor();
    const std::int64_t delta = editor != nullptr ? editor->options.entropy_size_delta : 0;
    const std::int64_t count = std::max<std::int64_t>(0, asked + delta);
    PackedByteArray bytes;
    bytes.resize(static_cast<std::size_t>(count));
    if (count > 0 && !fill_random(bytes.mutable_data(), bytes.size())) {
        report_editor_error("OS.get_entropy", std::string("the system's random source failed: ") + std::strerror(errno));
        bytes.resize(0);
    }
    set_result(result, std::move(bytes));
}

// () -> String: the CA bundle, or "" when it cannot be read
void get_system_ca_certificates(Object *, const KXConstTypePtr *, KXTypePtr result) {
    const Editor::Impl *editor = current_editor();
    String certificates;
    if (editor != nullptr) {
        std::ifstream file(editor->options.ca_file, std::ios::binary);
        std::string text;
        std::array<char, 16384> chunk{};
        while (file.read(chunk.data(), chunk.size()) || file.gcount() > 0) {
            text.append(chunk.data(), static_cast<std::size_t>(file.gcount()));
        }
        if (file.eof() && !file.bad()) {
            certificates = String::from_utf8(text);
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
