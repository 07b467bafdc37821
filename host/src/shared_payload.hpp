// Reference counting for the payloads of the builtin values. Counts are
// atomic because values made on one thread are read on others (instances may
// be built on several threads at once); a payload is changed only while it
// has a single owner.
#pragma once

#include <atomic>
#include <cstddef>

namespace kelvo::host::detail {

// Base of every payload. Copying a payload (to unshare it) starts the copy
// with one owner, whatever the original had.
struct SharedCount {
    mutable std::atomic<std::size_t> owners{1};

    SharedCount() noexcept = default;
    SharedCount(const SharedCount &) noexcept {}
    SharedCount &operator=(const SharedCount &) = delete;
};

template <class Payload> Payload *retain(Payload *payload) noexcept {
    if (payload != nullptr) {
        payload->owners.fetch_add(1, std::memory_order_relaxed);
    }
    return payload;
}

template <class Payload> void release(Payload *payload) noexcept {
    if (payload != nullptr && payload->owners.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        delete payload;
    }
}

// Makes `payload` the caller's own, copying a shared one (or creating an
// empty one), and answers it for writing.
template <class Payload> Payload &unshare(Payload *&payload) {
    if (payload == nullptr) {
        payload = new Payload();
    } else if (payload->owners.load(std::memory_order_acquire) != 1) {
        auto *copy = new Payload(*payload);
        release(payload);
        payload = copy;
    }
    return *payload;
}

// Copy and move for a class whose only member is `Payload *data_`.
template <class Payload> void assign_shared(Payload *&target, Payload *source) noexcept {
    if (target != source) {
        retain(source);
        release(target);
        target = source;
    }
}

template <class Payload> void move_shared(Payload *&target, Payload *&source) noexcept {
    if (&target != &source) {
        release(target);
        target = source;
        source = nullptr;
    }
}

} // namespace kelvo::host::detail
