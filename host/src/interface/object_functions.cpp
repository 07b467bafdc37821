// Objects, singletons, method binds and extension classes.
#include "guard.hpp"
#include "interface_functions.hpp"
#include "slots.hpp"

#include "../ptrcall.hpp"

#include "../core_classes.hpp"

namespace kelvo::host::interface {

using detail::construct_in;
using detail::current_editor;
using detail::guarded;
using detail::Object;
using detail::report_editor_error;
using detail::slot;

namespace {

// The living object behind a pointer; reported and nullptr for a pointer
// that is not one of this editor's objects.
Object *object_of(std::string_view function, KXConstObjectPtr pointer) {
    Editor::Impl *editor = current_editor();
    // With no current editor every pointer counts as unknown, so the same report is made.
    Object *object = editor != nullptr ? editor->objects.find(pointer) : nullptr;
    if (object == nullptr) {
        // A null pointer gets its own message; any other unknown pointer is reported as no living
        // object.
        report_editor_error(function, pointer == nullptr ? "the object is null." : "the pointer is no living object.");
    }
    return object;
}

// The editor class an extension class rests on, climbing its parents.
const detail::CoreClass *core_class_under(Editor::Impl &editor, std::string_view class_name) {
    // Caps the climb, so a parent chain longer than 64 links, or one that loops back on itself,
    // ends with nullptr instead of running on.
    constexpr int deepest_hierarchy = 64;
    std::string name(class_name);
    for (int depth = 0; depth < deepest_hierarchy; ++depth) {
        // Editor classes are checked first, so an editor class name resolves to itself at depth 0;
        // for extension A with parent B whose parent is editor class C, the loop visits A, then B,
        // then returns C at depth 2.
        if (const auto *core_class = detail::find_core_class(name)) {
            return core_class;
        }
        const auto registered = editor.classes.find(name);
        // A name that is neither an editor class nor registered ends the chain with nullptr.
        if (!registered) {
            return nullptr;
        }
        name = registered->parent;
    }
    return nullptr;
}

} // namespace

KXObjectPtr global_get_singleton(KXConstStringNamePtr p_name) noexcept {
    return guarded("global_get_singleton", KXObjectPtr{nullptr}, [&]() -> KXObjectPtr {
        Editor::Impl *editor = current_editor();
        if (editor == nullptr) {
            return nullptr;
        }
        const std::string name = slot<StringName>(p_name).utf8();
        // Only these two names map to singleton objects; other names get nullptr without a report.
        if (name == "OS") {
            return editor->os_singleton;
        }
        if (name == "ProjectSettings") {
            return editor->project_settings_singleton;
        }
        return nullptr;
    });
}

KXObjectPtr classdb_construct_object(KXConstStringNamePtr p_classname) noexcept {
    return guarded("classdb_construct_object", KXObjectPtr{nullptr}, [&]() -> KXObjectPtr {
        Editor::Impl *editor = current_editor();
        if (editor == nullptr) {
            report_editor_error("classdb_construct_object", "there is no editor.");
            return nullptr;
        }
        // Which class names can be built is left to construct_object.
        return detail::construct_object(*editor, slot<StringName>(p_classname).utf8());
    });
}

void object_destroy(KXObjectPtr p_object) noexcept {
    guarded("object_destroy", [&] {
        if (Object *object = object_of("object_destroy", p_object)) {
            // object_of found the object in the current editor, so current_editor() is non-null
            // here.
            detail::destroy_object(*current_editor(), *object);
        }
    });
}

void object_set_instance(KXObjectPtr p_object, KXConstStringNamePtr p_classname,
                         KXClassInstancePtr p_instance) noexcept {
    guarded("object_set_instance", [&] {
        Object *object = object_of("object_set_instance", p_object);
        if (object == nullptr) {
            return;
        }
        Editor::Impl &editor = *current_editor();
        const std::string class_name = slot<StringName>(p_classname).utf8();
        // Only a registered extension class can be attached; the registration found is then moved
        // into the object together with the instance pointer.
        auto registered = editor.classes.find(class_name);
        if (!registered) {
            report_editor_error("object_set_instance", "no extension class \"" + class_name + "\" is registered.");
            return;
        }
        object->extension_class = std::move(registered);
        object->instance = p_instance;
        // The journal records the class name and the object's id.
        editor.journal.add({JournalKind::set_instance, -1, class_name, {}, object->id()});
    });
}

void object_set_instance_binding(KXObjectPtr p_object, void *p_token, void *p_binding,
                                 const KXInstanceBindingCallbacks *p_callbacks) noexcept {
    guarded("object_set_instance_binding", [&] {
        Object *object = object_of("object_set_instance_binding", p_object);
        if (object == nullptr) {
            return;
        }
        // Null callbacks are stored as a value-initialized callbacks record.
        Object::InstanceBinding binding{p_token, p_binding, p_callbacks != nullptr ? *p_callbacks : KXInstanceBindingCallbacks{}};
        bool replaced = false;
        // Bindings are keyed by token: a matching entry is overwritten in place and a new one is
        // appended only when none matched, so repeated calls with one token update rather than
        // add.
        for (auto &existing : object->bindings) {
            if (existing.token == p_token) {
                existing = binding;
                replaced = true;
            }
        }
        if (!replaced) {
            object->bindings.push_back(binding);
        }
        current_editor()->journal.add({JournalKind::set_instance_binding, -1, {}, {}, object->id()});
    });
}

KXBool object_get_class_name(KXConstObjectPtr p_object, KXClassLibraryPtr, KXUninitializedStringNamePtr r_class_name) noexcept {
    // The slot is always made, so that the caller may destroy it either way.
    construct_in<StringName>(r_class_name);
    return guarded("object_get_class_name", detail::kx_false, [&] {
        // A null object is answered false without a report, unlike object_of, which would report
        // it.
        if (p_object == nullptr) {
            return detail::kx_false;
        }
        const Object *object = object_of("object_get_class_name", p_object);
        if (object == nullptr) {
            return detail::kx_false;
        }
        // Assigns over the empty name constructed above instead of constructing again.
        slot<StringName>(r_class_name) = StringName(object->class_name());
        return detail::kx_true;
    });
}

KXObjectID object_get_instance_id(KXConstObjectPtr p_object) noexcept {
    return guarded("object_get_instance_id", KXObjectID{0}, [&]() -> KXObjectID {
        const Object *object = object_of("object_get_instance_id", p_object);
        // 0 is returned when the pointer is no living object.
        return object != nullptr ? object->id() : 0;
    });
}

KXMethodBindPtr classdb_get_method_bind(KXConstStringNamePtr p_classname, KXConstStringNamePtr p_methodname,
                                        int64_t) noexcept {
    return guarded("classdb_get_method_bind", KXMethodBindPtr{nullptr}, [&]() -> KXMethodBindPtr {
        Editor::Impl *editor = current_editor();
        if (editor == nullptr) {
            return nullptr;
        }
        // The method is looked up by the name of the editor class reached, so a class registered
        // by an extension gets the binds of the editor class it rests on.
        const auto *core_class = core_class_under(*editor, slot<StringName>(p_classname).utf8());
        if (core_class == nullptr) {
            return nullptr;
        }
        return detail::find_core_method(core_class->name, slot<StringName>(p_methodname).utf8());
    });
}

void object_method_bind_ptrcall(KXMethodBindPtr p_method_bind, KXObjectPtr p_instance, const KXConstTypePtr *p_args,
                                KXTypePtr r_ret) noexcept {
    guarded("object_method_bind_ptrcall", [&] {
        // The opaque pointer is read back as the MethodBind that classdb_get_method_bind handed
        // out.
        const auto *bind = static_cast<const detail::MethodBind *>(p_method_bind);
        if (bind == nullptr) {
            report_editor_error("object_method_bind_ptrcall", "the method bind is null.");
            return;
        }
        Object *self = nullptr;
        // Static binds run with a null self and skip the instance checks.
        if (!bind->is_static) {
            self = object_of("object_method_bind_ptrcall", p_instance);
            if (self == nullptr) {
                return;
            }
            // A bind may only run on an object whose core class derives from the bind's class;
            // otherwise the report names the method and the object's class.
            if (!detail::derives_from(self->core_class(), bind->class_name)) {
                report_editor_error("object_method_bind_ptrcall",
                                    std::string(bind->class_name) + "." + std::string(bind->name) +
                                        " called on an object of class " + self->class_name() + ".");
                return;
            }
        }
        bind->call(self, p_args, r_ret);
    });
}

void classdb_register_extension_class3(KXClassLibraryPtr p_library, KXConstStringNamePtr p_class_name,
                                       KXConstStringNamePtr p_parent_class_name,
                                       const KXClassCreationInfo3 *p_extension_funcs) noexcept {
    guarded("classdb_register_extension_class3", [&] {
        Editor::Impl *editor = current_editor();
        // Both names are read before any check, so every refusal message can name the class.
        const std::string name = slot<StringName>(p_class_name).utf8();
        const std::string parent = slot<StringName>(p_parent_class_name).utf8();
        std::string refusal;
        // The checks run in order and only the first failing one is reported; for example, a null
        // record is reported even if the name is also empty.
        if (editor == nullptr) {
            refusal = "there is no editor.";
        } else if (!editor->library(p_library)) {
            refusal = "the library token is not one of a loaded library.";
        } else if (p_extension_funcs == nullptr) {
            refusal = "the creation record is null.";
        } else if (name.empty()) {
            refusal = "the class name is empty.";
        } else if (detail::find_core_class(name) != nullptr) {
            refusal = "\"" + name + "\" is an editor class.";
        } else if (core_class_under(*editor, parent) == nullptr) {
            refusal = "the parent class \"" + parent + "\" does not exist.";
        } else if (p_extension_funcs->create_instance_func == nullptr ||
                   p_extension_funcs->free_instance_func == nullptr) {
            refusal = "the create-instance and free-instance callbacks are required.";
        }
        if (!refusal.empty()) {
            report_editor_error("classdb_register_extension_class3", "class \"" + name + "\" refused: " + refusal);
            return;
        }
        // Only a class that passed every check is added and journaled with its name and parent.
        editor->classes.add(RegisteredClass{p_library, name, parent, *p_extension_funcs});
        editor->journal.add({JournalKind::register_class, -1, name, parent, 0});
    });
}

void classdb_unregister_extension_class(KXClassLibraryPtr p_library, KXConstStringNamePtr p_class_name) noexcept {
    guarded("classdb_unregister_extension_class", [&] {
        Editor::Impl *editor = current_editor();
        const std::string name = slot<StringName>(p_class_name).utf8();
        // Removal is keyed by both library and name, so one library cannot unregister a class
        // another registered; a miss is reported and leaves the journal untouched.
        if (editor == nullptr || !editor->classes.remove(p_library, name)) {
            report_editor_error("classdb_unregister_extension_class",
                                "the library registered no class \"" + name + "\".");
            return;
        }
        editor->journal.add({JournalKind::unregister_class, -1, name, {}, 0});
    });
}

} // namespace kelvo::host::interface
