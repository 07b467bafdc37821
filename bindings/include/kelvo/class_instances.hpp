// What the editor calls on an extension class's instances: the callbacks of
// the class-creation record. The ones that build and end instances depend on
// the class; the others are shared by every class.
#pragma once

#include <kelvo/construction_context.hpp>
#include <kelvo/error_report.hpp>
#include <kelvo/interface_table.hpp>
#include <kelvo/wrapped.hpp>

#include <cstddef>
#include <exception>
#include <new>

namespace kelvo::internal {

// The shared record callbacks. No class handles properties: set, get and
// the revert pair answer false and the property list is empty.
KXBool instance_set(KXClassInstancePtr p_instance, KXConstStringNamePtr p_name, KXConstVariantPtr p_value) noexcept;
KXBool instance_get(KXClassInstancePtr p_instance, KXConstStringNamePtr p_name, KXVariantPtr r_value) noexcept;
const KXPropertyInfo *instance_get_property_list(KXClassInstancePtr p_instance, uint32_t *r_count) noexcept;
void instance_free_property_list(KXClassInstancePtr p_instance, const KXPropertyInfo *p_list, uint32_t p_count) noexcept;
KXBool instance_property_can_revert(KXClassInstancePtr p_instance, KXConstStringNamePtr p_name) noexcept;
KXBool instance_property_get_revert(KXClassInstancePtr p_instance, KXConstStringNamePtr p_name,
                                    KXVariantPtr r_value) noexcept;
// Writes every field of the record back; a property whose hint names a
// class (hint 17) gets its hint string as its class name.
KXBool instance_validate_property(KXClassInstancePtr p_instance, KXPropertyInfo *p_property) noexcept;
void instance_notification(KXClassInstancePtr p_instance, int32_t p_what, KXBool p_reversed) noexcept;
// "<" + the object's class + "#" + its instance id + ">".
void instance_to_string(KXClassInstancePtr p_instance, KXBool *r_is_valid, KXStringPtr p_out) noexcept;

void report_construction_failure(const char *p_what) noexcept;

// The instance the editor hands back is the Wrapped base that the
// constructor attached to the editor object.
template <class T>
T *instance_of(KXClassInstancePtr p_instance) noexcept
{
    return static_cast<T *>(static_cast<Wrapped *>(p_instance));
}

// Allocates from the editor, runs T's constructor with the calling thread's
// construction context filled for T, and sends the post-initialization
// notification. nullptr when that fails (reported).
template <class T>
T *construct_instance(KXObjectPtr p_reuse_object) noexcept
{
    static_assert(alignof(T) <= alignof(std::max_align_t), "the editor's blocks are aligned for fundamental types only");
    ConstructionContext &context = construction_context();
    context.reuse_object = p_reuse_object;
    void *memory = kx.mem_alloc(sizeof(T));
    if (memory == nullptr) {
        context = ConstructionContext{};
        report_construction_failure("the editor's allocator answered no memory");
        return nullptr;
    }
    try {
        context.class_name = &T::get_class_static();
        context.binding_callbacks = T::_get_binding_callbacks();
        T *instance = new (memory) T();
        instance->_notificationv(KX_NOTIFICATION_POSTINITIALIZE, false);
        return instance;
    } catch (const std::exception &error) {
        context = ConstructionContext{};
        kx.mem_free(memory);
        report_construction_failure(error.what());
    } catch (...) {
        context = ConstructionContext{};
        kx.mem_free(memory);
        report_construction_failure("the constructor failed");
    }
    return nullptr;
}

template <class T>
KXObjectPtr create_instance(void *) noexcept
{
    T *instance = construct_instance<T>(nullptr);
    return instance != nullptr ? instance->_owner : nullptr;
}

template <class T>
KXClassInstancePtr recreate_instance(void *, KXObjectPtr p_object) noexcept
{
    return static_cast<Wrapped *>(construct_instance<T>(p_object));
}

template <class T>
void free_instance(void *, KXClassInstancePtr p_instance) noexcept
{
    if (p_instance == nullptr) {
        return;
    }
    T *instance = instance_of<T>(p_instance);
    instance->~T();
    kx.mem_free(instance);
}

} // namespace kelvo::internal
