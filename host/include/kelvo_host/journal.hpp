// The interface events that tests inspect, in the order they happened.
#pragma once

#include <kx/kx_extension.h>

#include <string>

namespace kelvo::host {

enum class JournalKind {
    initialize,           // level
    deinitialize,         // level
    register_class,       // class_name (parent_name)
    unregister_class,     // class_name
    construct_object,     // class_name: the editor class built; object_id
    set_instance,         // class_name: the extension class attached; object_id
    set_instance_binding, // object_id
    create_instance,      // class_name; object_id: the host asked the extension for a new instance
    recreate_instance,    // class_name; object_id
    free_instance,        // class_name; object_id
    destroy_object,       // class_name: the object's class; object_id
};

struct JournalEvent {
    JournalKind kind = JournalKind::initialize;
    int level = -1;
    std::string class_name;
    std::string parent_name;
    KXObjectID object_id = 0;

    friend bool operator==(const JournalEvent &, const JournalEvent &) = default;
};

// e.g. "initialize 3", "register_class GitPlugin : EditorVCSInterface",
// "set_instance GitPlugin #7", "free_instance GitPlugin #7".
std::string to_string(const JournalEvent &event);

} // namespace kelvo::host
