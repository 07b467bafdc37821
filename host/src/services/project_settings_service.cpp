// The ProjectSettings singleton: project paths to file-system paths.
#include "../core_classes.hpp"
#include "../editor_impl.hpp"
#include "../ptrcall.hpp"

#include <kelvo_host/utf8_path.hpp>

namespace kelvo::host::detail {
namespace {

constexpr std::string_view project_scheme = "res://";

// (path: String) -> "res://x" as "<project folder>/x"; other paths unchanged
void globalize_path(Object *, const KXConstTypePtr *arguments, KXTypePtr result) {
    const String &path = argument<String>(arguments, 0);
    const Editor::Impl *editor = current_editor();
    if (editor == nullptr || !path.utf8_view().starts_with(project_scheme)) {
        set_result(result, path);
        return;
    }
    std::u32string global = String::from_utf8(utf8_of(editor->project_dir)).utf32();
    const std::u32string rest = path.utf32().substr(project_scheme.size());
    if (!rest.empty()) {
        global.append(U"/");
        global.append(rest);
    }
    set_result(result, String(global));
}

} // namespace

std::vector<MethodBind> project_settings_methods() {
    return {
        {"ProjectSettings", "globalize_path", false, &globalize_path},
    };
}

} // namespace kelvo::host::detail
