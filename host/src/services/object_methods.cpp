// Methods of Object and RefCounted.
#include "../core_classes.hpp"
#include "../object.hpp"
#include "../ptrcall.hpp"

namespace kelvo::host::detail {
namespace {

void get_class(Object *self, const KXConstTypePtr *, KXTypePtr result) {
    set_result(result, String::from_utf8(self->class_name()));
}

void get_instance_id(Object *self, const KXConstTypePtr *, KXTypePtr result) {
    set_result(result, static_cast<std::int64_t>(self->id()));
}

void reference(Object *self, const KXConstTypePtr *, KXTypePtr result) {
    // Relaxed ordering is enough for an increment: the caller already holds a reference, so the
    // count cannot reach zero meanwhile.
    self->references.fetch_add(1, std::memory_order_relaxed);
    set_bool_result(result, true);
}

// True when the last reference is gone: the caller then destroys the object.
void unreference(Object *self, const KXConstTypePtr *, KXTypePtr result) {
    // fetch_sub answers the old count, so 1 becomes left = 0 and answers true. acq_rel makes every
    // earlier write visible to the thread that sees zero and destroys the object. Releasing more
    // references than were taken also answers true.
    const std::int64_t left = self->references.fetch_sub(1, std::memory_order_acq_rel) - 1;
    set_bool_result(result, left <= 0);
}

void get_reference_count(Object *self, const KXConstTypePtr *, KXTypePtr result) {
    // The acquire load pairs with the acq_rel decrement.
    set_result(result, self->references.load(std::memory_order_acquire));
}

} // namespace

std::vector<MethodBind> object_methods() {
    return {
        {"Object", "get_class", false, &get_class},
        {"Object", "get_instance_id", false, &get_instance_id},
    };
}

std::vector<MethodBind> ref_counted_methods() {
    return {
        {"RefCounted", "reference", false, &reference},
        {"RefCounted", "unreference", false, &unreference},
        {"RefCounted", "get_reference_count", false, &get_reference_count},
    };
}

} // namespace kelvo::host::detail
