// Every living object of the editor, by address and id, from any thread.
#pragma once

#include "object.hpp"

#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace kelvo::host::detail {

class ObjectDb {
public:
    // Makes an object of type T (an Object) with the next id.
    template <class T, class... Arguments> T &create(const CoreClass &core_class, Arguments &&...arguments) {
        const std::lock_guard lock(mutex_);
        auto object = std::make_unique<T>(core_class, next_id_, std::forward<Arguments>(arguments)...);
        ++next_id_;
        T &created = *object;
        objects_.emplace(object.get(), std::move(object));
        return created;
    }

    // nullptr when the pointer is not a living object of this editor.
    Object *find(KXConstObjectPtr pointer) const;
    // Hands the object over to its destroyer.
    std::unique_ptr<Object> remove(const Object &object);
    std::vector<std::unique_ptr<Object>> remove_all();

    // False when the id is not above every id given so far.
    bool set_next_id(KXObjectID id);
    std::size_t size() const;

private:
    mutable std::mutex mutex_;
    std::unordered_map<const void *, std::unique_ptr<Object>> objects_;
    KXObjectID next_id_ = 1;
    KXObjectID highest_given() const noexcept { return next_id_ - 1; }
};

} // namespace kelvo::host::detail
