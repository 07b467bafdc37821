/*
 * Keeps the registered extension classes as shared, immutable records in one vector behind a
 * reader-writer lock. Changes take the lock exclusively, and lookups take it shared. A record is
 * keyed by its library and name together, so two libraries may register the same name, and find
 * then answers whichever comes first. find hands out the shared record itself, so a caller keeps
 * it alive after removal; all copies each record instead.
 */
#include "class_registry.hpp"

#include <algorithm>
#include <mutex>

namespace kelvo::host::detail {

void ClassRegistry::add(RegisteredClass registered) {
    // The record is built before the lock is taken, so the allocation and the move stay outside
    // the exclusive section.
    auto record = std::make_shared<const RegisteredClass>(std::move(registered));
    const std::unique_lock lock(mutex_);
    for (auto &existing : classes_) {
        if (existing->library == record->library && existing->name == record->name) {
            // Replacing in place keeps the class at its position in the vector, and so keeps its
            // place in find's search order.
            existing = std::move(record);
            return;
        }
    }
    classes_.push_back(std::move(record));
}

bool ClassRegistry::remove(KXClassLibraryPtr library, std::string_view name) {
    const std::unique_lock lock(mutex_);
    const auto found = std::find_if(classes_.begin(), classes_.end(), [&](const auto &existing) {
        return existing->library == library && existing->name == name;
    });
    if (found == classes_.end()) {
        return false;
    }
    classes_.erase(found);
    return true;
}

std::vector<std::string> ClassRegistry::remove_library(KXClassLibraryPtr library) {
    const std::unique_lock lock(mutex_);
    std::vector<std::string> removed;
    std::erase_if(classes_, [&](const auto &existing) {
        if (existing->library != library) {
            return false;
        }
        // Names are collected in vector order while the matching records are erased in the same
        // pass.
        removed.push_back(existing->name);
        return true;
    });
    return removed;
}

std::shared_ptr<const RegisteredClass> ClassRegistry::find(std::string_view name) const {
    const std::shared_lock lock(mutex_);
    for (const auto &existing : classes_) {
        if (existing->name == name) {
            return existing;
        }
    }
    return nullptr;
}

std::vector<RegisteredClass> ClassRegistry::all() const {
    const std::shared_lock lock(mutex_);
    std::vector<RegisteredClass> copies;
    copies.reserve(classes_.size());
    for (const auto &existing : classes_) {
        copies.push_back(*existing);
    }
    return copies;
}

} // namespace kelvo::host::detail
