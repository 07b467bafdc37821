// What the thread that builds an extension instance tells the instance's
// base part: under which class to attach it, with which binding callbacks,
// and (when the editor recreates an instance) which editor object to reuse.
// Kept per thread, so that instances built on several threads at once do not
// mix them up.
#pragma once

#include <kx/kx_extension.h>

namespace kelvo {
class StringName;
}

namespace kelvo::internal {

struct ConstructionContext {
    const StringName *class_name = nullptr;
    const KXInstanceBindingCallbacks *binding_callbacks = nullptr;
    KXObjectPtr reuse_object = nullptr;
};

// The calling thread's context.
ConstructionContext &construction_context() noexcept;

} // namespace kelvo::internal
