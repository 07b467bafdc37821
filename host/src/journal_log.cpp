/*
 * Renders journal events as single-line text and stores them in a list guarded by a mutex, so
 * threads can append while others read or clear. add, events and clear all take the same lock.
 * events returns a copy, so callers read the snapshot without holding the lock while new events
 * keep arriving.
 */
#include "journal_log.hpp"

#include <string>
#include <utility>

namespace kelvo::host {

namespace {

std::string_view kind_name(JournalKind kind) noexcept {
    switch (kind) {
    case JournalKind::initialize:
        return "initialize";
    case JournalKind::deinitialize:
        return "deinitialize";
    case JournalKind::register_class:
        return "register_class";
    case JournalKind::unregister_class:
        return "unregister_class";
    case JournalKind::construct_object:
        return "construct_object";
    case JournalKind::set_instance:
        return "set_instance";
    case JournalKind::set_instance_binding:
        return "set_instance_binding";
    case JournalKind::create_instance:
        return "create_instance";
    case JournalKind::recreate_instance:
        return "recreate_instance";
    case JournalKind::free_instance:
        return "free_instance";
    case JournalKind::destroy_object:
        return "destroy_object";
    }
    // This is reached only for a value outside the named kinds.
    return "unknown";
}

} // namespace

std::string to_string(const JournalEvent &event) {
    // Appended piece by piece: GCC 12 warns falsely (-Wrestrict) on
    // "literal" + std::string at high optimization.
    std::string text(kind_name(event.kind));
    // A negative level, an empty name or a zero id each leaves its part out. {initialize, 2} gives
    // "initialize 2". {register_class, -1, "Thing", "Base", 0} gives "register_class Thing :
    // Base". {construct_object, -1, "Thing", {}, 7} gives "construct_object Thing #7".
    if (event.level >= 0) {
        text.append(" ").append(std::to_string(event.level));
    }
    if (!event.class_name.empty()) {
        text.append(" ").append(event.class_name);
    }
    if (!event.parent_name.empty()) {
        text.append(" : ").append(event.parent_name);
    }
    if (event.object_id != 0) {
        text.append(" #").append(std::to_string(event.object_id));
    }
    return text;
}

namespace detail {

void JournalLog::add(JournalEvent event) {
    const std::lock_guard lock(mutex_);
    events_.push_back(std::move(event));
}

std::vector<JournalEvent> JournalLog::events() const {
    const std::lock_guard lock(mutex_);
    // The list is copied while the lock is held, so the caller's vector cannot change under it.
    return events_;
}

void JournalLog::clear() {
    const std::lock_guard lock(mutex_);
    events_.clear();
}

} // namespace detail
} // namespace kelvo::host
