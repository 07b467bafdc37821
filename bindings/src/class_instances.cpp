/*
 * Supplies the callbacks the editor calls on an extension instance. Property set, get and revert
 * return false for every name. The property list is a zero-filled allocation with a count of zero.
 * Validation rewrites each field of the record from a snapshot it takes first. Notifications and
 * string conversion reach the Wrapped object that the instance pointer stands for. Every entry
 * point is noexcept and turns a thrown exception into a binding error report. assign_slot is the
 * shared way to overwrite an editor-owned value slot: destroy what it holds, then copy-construct
 * the new value into it.
 */
#include <kelvo/class_instances.hpp>
#include <kelvo/object.hpp>
#include <kelvo/string.hpp>
#include <kelvo/string_name.hpp>

#include <cstring>
#include <string>

namespace kelvo::internal {

namespace {

// The slot must already hold a constructed value, because it is destroyed before the copy;
// afterwards it holds an editor-side copy of p_value, and p_value keeps its own.
template <class Value, class Destroy, class Copy>
void assign_slot(void *p_slot, const Value &p_value, Destroy p_destroy, Copy p_copy) noexcept
{
    p_destroy(p_slot);
    p_copy(p_slot, p_value._native_ptr());
}

} // namespace

// Returns false for every name, so the instance never claims a property as set.
KXBool instance_set(KXClassInstancePtr, KXConstStringNamePtr, KXConstVariantPtr) noexcept
{
    return false_byte;
}

KXBool instance_get(KXClassInstancePtr, KXConstStringNamePtr, KXVariantPtr) noexcept
{
    return false_byte;
}

const KXPropertyInfo *instance_get_property_list(KXClassInstancePtr p_instance, uint32_t *r_count) noexcept
{
    // r_count is zeroed before any check, so even a call with a null instance reads a count of
    // zero.
    if (r_count != nullptr) {
        *r_count = 0;
    }
    if (p_instance == nullptr) {
        return nullptr;
    }
    // An empty list that is still a list of its own, so that the editor's
    // free call has something to give back.
    void *list = kx.mem_alloc(sizeof(KXPropertyInfo));
    // A failed allocation returns null, and the count is already zero.
    if (list != nullptr) {
        std::memset(list, 0, sizeof(KXPropertyInfo));
    }
    return static_cast<const KXPropertyInfo *>(list);
}

void instance_free_property_list(KXClassInstancePtr p_instance, const KXPropertyInfo *p_list, uint32_t) noexcept
{
    // The count argument is unused: the list is one block from mem_alloc, whatever its length.
    if (p_instance == nullptr || p_list == nullptr) {
        return;
    }
    kx.mem_free(const_cast<KXPropertyInfo *>(p_list));
}

KXBool instance_property_can_revert(KXClassInstancePtr, KXConstStringNamePtr) noexcept
{
    return false_byte;
}

KXBool instance_property_get_revert(KXClassInstancePtr, KXConstStringNamePtr, KXVariantPtr) noexcept
{
    return false_byte;
}

KXBool instance_validate_property(KXClassInstancePtr p_instance, KXPropertyInfo *p_property) noexcept
{
    if (p_instance == nullptr || p_property == nullptr) {
        return false_byte;
    }
    try {
        // Read the whole record first, then write every field back, so that a
        // field is never written from one that was already changed.
        const KXVariantType type = p_property->type;
        const uint32_t hint = p_property->hint;
        const uint32_t usage = p_property->usage;
        // A null name pointer is read as an empty name, and further down it is left null instead
        // of being filled.
        const StringName name = p_property->name != nullptr ? StringName::_copy_of(p_property->name) : StringName();
        StringName class_name =
            p_property->class_name != nullptr ? StringName::_copy_of(p_property->class_name) : StringName();
        const String hint_string =
            p_property->hint_string != nullptr ? String::_copy_of(p_property->hint_string) : String();
        // A resource-type hint replaces class_name with the hint string; for example, a
        // hint_string of "Texture2D" gives class_name "Texture2D". Every other field is written
        // back with the value it already had.
        if (hint == KX_PROPERTY_HINT_RESOURCE_TYPE) {
            class_name = StringName(hint_string);
        }

        p_property->type = type;
        if (p_property->name != nullptr) {
            // Each string slot is rewritten only where the record already had one, so assign_slot
            // never destroys an absent value.
            assign_slot(p_property->name, name, kx.string_name_destroy, kx.string_name_new_copy);
        }
        if (p_property->class_name != nullptr) {
            assign_slot(p_property->class_name, class_name, kx.string_name_destroy, kx.string_name_new_copy);
        }
        p_property->hint = hint;
        if (p_property->hint_string != nullptr) {
            assign_slot(p_property->hint_string, hint_string, kx.string_destroy, kx.string_new_copy);
        }
        p_property->usage = usage;
        return true_byte;
    } catch (...) {
        KELVO_BINDING_ERROR("Out of memory while validating a property.");
        return false_byte;
    }
}

void instance_notification(KXClassInstancePtr p_instance, int32_t p_what, KXBool p_reversed) noexcept
{
    if (p_instance == nullptr) {
        return;
    }
    try {
        // The instance pointer is the Wrapped object itself; the byte flag p_reversed becomes a
        // bool.
        static_cast<Wrapped *>(p_instance)->_notificationv(p_what, p_reversed != false_byte);
    } catch (const std::exception &error) {
        KELVO_BINDING_ERROR(std::string("A notification failed: ") + error.what());
    } catch (...) {
        KELVO_BINDING_ERROR("A notification failed.");
    }
}

void instance_to_string(KXClassInstancePtr p_instance, KXBool *r_is_valid, KXStringPtr p_out) noexcept
{
    if (p_instance == nullptr) {
        return;
    }
    try {
        // Builds the text from the owner's class name and instance id: a Node with id 1234 gives
        // "<Node#1234>".
        const KXObjectPtr object = static_cast<Wrapped *>(p_instance)->_owner;
        const std::string id = std::to_string(kx.object_get_instance_id(object));
        const String text = String("<") + object_class_name(object) + "#" + String::utf8(id.c_str()) + ">";
        if (p_out != nullptr) {
            assign_slot(p_out, text, kx.string_destroy, kx.string_new_copy);
        }
        // r_is_valid is set only after the text is written, so an exception leaves it untouched.
        if (r_is_valid != nullptr) {
            *r_is_valid = true_byte;
        }
    } catch (...) {
        KELVO_BINDING_ERROR("Out of memory while describing an object.");
    }
}

void report_construction_failure(const char *p_what) noexcept
{
    // Building the message can throw; the fallback reports a fixed text that leaves out p_what.
    try {
        KELVO_BINDING_ERROR(std::string("An extension instance could not be built: ") + p_what + ".");
    } catch (...) {
        KELVO_BINDING_ERROR("An extension instance could not be built.");
    }
}

} // namespace kelvo::internal
