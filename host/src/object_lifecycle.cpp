// Building and destroying objects, and finding an extension class's virtuals.
#include "editor_impl.hpp"

#include "core_classes.hpp"
#include "object_text.hpp"
#include "ptrcall.hpp"

#include <utility>

namespace kelvo::host::detail {

KXObjectPtr construct_object(Editor::Impl &editor, std::string_view class_name) {
    // A core class takes precedence over an extension class registered under the same name.
    if (const CoreClass *core_class = find_core_class(class_name)) {
        if (!core_class->constructible) {
            report_editor_error("classdb_construct_object",
                                "the editor class \"" + std::string(class_name) + "\" cannot be constructed.");
            return nullptr;
        }
        // The object gets the next id. Its journal entry has level -1, which means no level.
        Object &object = editor.objects.create<Object>(*core_class);
        editor.journal.add({JournalKind::construct_object, -1, std::string(class_name), {}, object.id()});
        return &object;
    }
    if (auto registered = editor.classes.find(class_name)) {
        if (registered->info.create_instance_func == nullptr) {
            report_editor_error("classdb_construct_object",
                                "the extension class \"" + registered->name + "\" has no create-instance callback.");
            return nullptr;
        }
        // The extension's callback builds the object. The host looks up the pointer only to
        // journal its id; an unknown pointer is journaled with id 0 but is still returned.
        KXObjectPtr created = registered->info.create_instance_func(registered->info.class_userdata);
        const Object *object = editor.objects.find(created);
        editor.journal.add(
            {JournalKind::create_instance, -1, registered->name, {}, object != nullptr ? object->id() : 0});
        return created;
    }
    report_editor_error("classdb_construct_object", "there is no class \"" + std::string(class_name) + "\".");
    return nullptr;
}

void destroy_object(Editor::Impl &editor, Object &object) {
    // Singletons are refused before any state is touched.
    if (object.singleton) {
        report_editor_error("object_destroy",
                            "the singleton \"" + std::string(object.core_class().name) + "\" belongs to the editor.");
        return;
    }
    const KXObjectID id = object.id();
    if (object.instance != nullptr && object.extension_class) {
        // The shared_ptr copy keeps the class record alive for the free call, even if the class is
        // unregistered meanwhile.
        const auto registered = object.extension_class;
        // The instance is cleared before it is freed. Afterwards class_name and describe_object
        // fall back to the core class.
        KXClassInstancePtr instance = std::exchange(object.instance, nullptr);
        editor.journal.add({JournalKind::free_instance, -1, registered->name, {}, id});
        if (registered->info.free_instance_func != nullptr) {
            registered->info.free_instance_func(registered->info.class_userdata, instance);
        }
    }
    // The bindings are moved out first, so each free_callback sees an object whose binding list is
    // already empty.
    for (const auto &binding : std::exchange(object.bindings, {})) {
        if (binding.callbacks.free_callback != nullptr) {
            binding.callbacks.free_callback(binding.token, &object, binding.binding);
        }
    }
    // The order is: free the instance, free the bindings, journal the destruction, then remove and
    // delete the object.
    editor.journal.add({JournalKind::destroy_object, -1, std::string(object.core_class().name), {}, id});
    // Destroying a file object closes its file.
    editor.objects.remove(object).reset();
}

// The search walks from the class up through its parents. The first adapter returned wins, so a
// subclass overrides its parents.
KXClassCallVirtual find_virtual(Editor::Impl &editor, const RegisteredClass &registered, const StringName &name) {
    // Bounded, so that classes naming each other as parents cannot loop.
    constexpr int deepest_hierarchy = 64;
    // Holding the parent in a shared_ptr keeps the current record alive while the loop reads it.
    std::shared_ptr<const RegisteredClass> parent;
    int depth = 0;
    for (const RegisteredClass *current = &registered; current != nullptr && depth < deepest_hierarchy;
         current = parent.get(), ++depth) {
        if (current->info.get_virtual_func != nullptr) {
            if (KXClassCallVirtual adapter = current->info.get_virtual_func(current->info.class_userdata, &name)) {
                return adapter;
            }
        }
        // A parent name that is not a registered extension class, such as a core class, yields
        // null and ends the walk.
        parent = editor.classes.find(current->parent);
    }
    return nullptr;
}

std::string describe_object(const Object &object) {
    if (object.instance != nullptr && object.extension_class && object.extension_class->info.to_string_func) {
        // The extension's text is used only when the callback reports it as valid.
        KXBool valid = kx_false;
        String text;
        object.extension_class->info.to_string_func(object.instance, &valid, &text);
        if (valid != kx_false) {
            return text.utf8();
        }
    }
    std::string text("<");
    // An object of class Thing with id 7 gives "<Thing#7>".
    text.append(object.class_name()).append("#").append(std::to_string(object.id())).append(">");
    return text;
}

std::string object_text(KXObjectPtr object) {
    if (object == nullptr) {
        return "<null>";
    }
    const Editor::Impl *editor = current_editor();
    const Object *found = editor != nullptr ? editor->objects.find(object) : nullptr;
    // A pointer unknown to the editor, or a call with no current editor, gives "<Object#unknown>"
    // instead of being dereferenced.
    return found != nullptr ? describe_object(*found) : std::string("<Object#unknown>");
}

} // namespace kelvo::host::detail
