// The lookup function handed to extensions: every interface function by the
// very name it is resolved by.
#include "interface_functions.hpp"

#include "../editor_impl.hpp"

#include <cstring>
#include <string_view>

namespace kelvo::host {
namespace {

struct NamedFunction {
    std::string_view name;
    KXInterfaceFunctionPtr function;
};

// The static_cast makes the compiler check each function against the type
// its name promises; a name of KX_INTERFACE_FUNCTIONS without a function
// does not compile.
#define KELVO_HOST_NAMED_FUNCTION(name)                                                                                \
    NamedFunction{#name, reinterpret_cast<KXInterfaceFunctionPtr>(static_cast<kx_##name##_fn>(&interface::name))},

const NamedFunction interface_functions[] = {KX_INTERFACE_FUNCTIONS(KELVO_HOST_NAMED_FUNCTION)};

#undef KELVO_HOST_NAMED_FUNCTION

} // namespace

KXInterfaceFunctionPtr Editor::get_proc_address(const char *name) noexcept {
    if (name == nullptr) {
        return nullptr;
    }
    const std::string_view wanted(name);
    if (const Impl *editor = detail::current_editor();
        editor != nullptr && editor->hidden_functions.find(wanted) != editor->hidden_functions.end()) {
        return nullptr;
    }
    for (const auto &entry : interface_functions) {
        if (entry.name == wanted) {
            return entry.function;
        }
    }
    return nullptr;
}

} // namespace kelvo::host
