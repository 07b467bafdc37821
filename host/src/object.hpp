// The editor's objects: what an extension holds as a KXObjectPtr.
#pragma once

#include <kelvo_host/editor.hpp>
#include <kelvo_host/value.hpp>

#include <kx/kx_extension.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

namespace kelvo::host::detail {

struct CoreClass;

class Object {
public:
    Object(const CoreClass &core_class, KXObjectID id) noexcept;
    Object(const Object &) = delete;
    Object &operator=(const Object &) = delete;
    virtual ~Object();

    KXObjectID id() const noexcept { return id_; }
    const CoreClass &core_class() const noexcept { return core_class_; }
    // The extension class when an instance is attached, the editor class
    // otherwise: what the editor's get_class answers.
    std::string class_name() const;

    // The extension instance attached with object_set_instance, with the
    // record of its class (kept here so that the instance can be freed even
    // after its class was unregistered).
    std::shared_ptr<const RegisteredClass> extension_class;
    KXClassInstancePtr instance = nullptr;

    struct InstanceBinding {
        void *token = nullptr;
        void *binding = nullptr;
        KXInstanceBindingCallbacks callbacks{};
    };
    std::vector<InstanceBinding> bindings;

    // Counted by RefCounted.reference/unreference.
    std::atomic<std::int64_t> references{0};
    // Singletons belong to the editor and are never destroyed by extensions.
    bool singleton = false;

private:
    const CoreClass &core_class_;
    KXObjectID id_;
};

// The text the editor shows for an object: the extension's to-string when
// it has one, "<Class#id>" otherwise.
std::string describe_object(const Object &object);

} // namespace kelvo::host::detail
