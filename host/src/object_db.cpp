/*
 * Stores living objects in a map keyed by their address, guarded by one mutex and owning each
 * object. find checks whether a pointer belongs to the map. remove gives ownership back, so the
 * object is destroyed after the lock is released. Ids increase from next_id_, and set_next_id may
 * only move that counter forward.
 */
#include "object_db.hpp"

#include "core_classes.hpp"

namespace kelvo::host::detail {

Object::Object(const CoreClass &core_class, KXObjectID id) noexcept : core_class_(core_class), id_(id) {}

Object::~Object() = default;

std::string Object::class_name() const {
    // The extension name is answered only while an instance is attached and its class record is
    // kept.
    if (instance != nullptr && extension_class) {
        return extension_class->name;
    }
    return std::string(core_class_.name);
}

Object *ObjectDb::find(KXConstObjectPtr pointer) const {
    // A null pointer returns before the lock is taken.
    if (pointer == nullptr) {
        return nullptr;
    }
    const std::lock_guard lock(mutex_);
    const auto found = objects_.find(pointer);
    return found == objects_.end() ? nullptr : found->second.get();
}

std::unique_ptr<Object> ObjectDb::remove(const Object &object) {
    const std::lock_guard lock(mutex_);
    auto node = objects_.extract(&object);
    // An object that is not in the map yields nullptr. Otherwise extract hands over its ownership
    // without destroying it.
    return node.empty() ? nullptr : std::move(node.mapped());
}

std::vector<std::unique_ptr<Object>> ObjectDb::remove_all() {
    const std::lock_guard lock(mutex_);
    std::vector<std::unique_ptr<Object>> removed;
    for (auto &entry : objects_) {
        removed.push_back(std::move(entry.second));
    }
    objects_.clear();
    return removed;
}

bool ObjectDb::set_next_id(KXObjectID id) {
    const std::lock_guard lock(mutex_);
    // After ids 1 to 5 are given, next_id_ is 6 and the highest given id is 5. set_next_id(5)
    // fails, while set_next_id(10) succeeds and the next object created gets id 10.
    if (id <= highest_given()) {
        return false;
    }
    next_id_ = id;
    return true;
}

std::size_t ObjectDb::size() const {
    const std::lock_guard lock(mutex_);
    return objects_.size();
}

} // namespace kelvo::host::detail
