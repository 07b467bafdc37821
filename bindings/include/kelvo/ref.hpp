// Holding a reference-counted editor object.
#pragma once

#include <kelvo/interface_table.hpp>
#include <kelvo/ref_counted.hpp>

#include <cstddef>
#include <memory>
#include <type_traits>
#include <utility>

namespace kelvo {

// Each Ref holds one of the editor object's references: a copy takes
// another, and dropping one gives it back; when the editor answers that it
// was the last, the object is destroyed. The C++ wrapper is shared by the
// copies and ends with the last of them.
template <class T>
class Ref {
    static_assert(std::is_base_of_v<RefCounted, T>, "Ref holds reference-counted objects");

public:
    Ref() noexcept = default;
    Ref(std::nullptr_t) noexcept {}

    // Takes over the one reference that an object result arrives with;
    // nullptr gives an empty Ref.
    static Ref adopt(KXObjectPtr p_object)
    {
        Ref ref;
        if (p_object != nullptr) {
            ref.object_ = std::make_shared<T>(internal::wrap_existing, p_object);
        }
        return ref;
    }

    Ref(const Ref &p_other) : object_(p_other.object_)
    {
        if (object_) {
            object_->reference();
        }
    }
    Ref(Ref &&p_other) noexcept : object_(std::move(p_other.object_)) {}
    Ref &operator=(const Ref &p_other)
    {
        Ref copy(p_other);
        swap(copy);
        return *this;
    }
    Ref &operator=(Ref &&p_other) noexcept
    {
        if (this != &p_other) {
            unref();
            object_ = std::move(p_other.object_);
        }
        return *this;
    }
    ~Ref() { unref(); }

    // Gives the reference back now.
    void unref() noexcept
    {
        if (!object_) {
            return;
        }
        std::shared_ptr<T> object = std::move(object_);
        if (object->unreference()) {
            internal::kx.object_destroy(object->_owner);
        }
    }

    bool is_valid() const noexcept { return object_ != nullptr; }
    bool is_null() const noexcept { return object_ == nullptr; }
    T *ptr() const noexcept { return object_.get(); }
    T *operator->() const noexcept { return object_.get(); }
    T &operator*() const noexcept { return *object_; }

    void swap(Ref &p_other) noexcept { object_.swap(p_other.object_); }

private:
    std::shared_ptr<T> object_;
};

} // namespace kelvo
