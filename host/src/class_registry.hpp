// The extension classes registered by loaded libraries.
#pragma once

#include <kelvo_host/editor.hpp>

#include <memory>
#include <optional>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <vector>

namespace kelvo::host::detail {

class ClassRegistry {
public:
    // A class registered again by the same library replaces its record.
    void add(RegisteredClass registered);
    // False when the library has no class of that name.
    bool remove(KXClassLibraryPtr library, std::string_view name);
    // Removes every class of the library; answers their names.
    std::vector<std::string> remove_library(KXClassLibraryPtr library);
    std::shared_ptr<const RegisteredClass> find(std::string_view name) const;
    std::vector<RegisteredClass> all() const;

private:
    mutable std::shared_mutex mutex_;
    std::vector<std::shared_ptr<const RegisteredClass>> classes_;
};

} // namespace kelvo::host::detail
