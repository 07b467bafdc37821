// Extension instances: made, called by operation name, recreated and freed
// as the editor does it.
#include "editor_impl.hpp"

#include "ptrcall.hpp"

#include <array>
#include <variant>

namespace kelvo::host {

// An Instance's own state; the class record is shared, so it stays alive even if the class is
// unregistered meanwhile.
struct Instance::State {
    // Compared with current_editor() on free, to tell whether the objects are still this editor's.
    Editor::Impl *editor = nullptr;
    std::shared_ptr<const RegisteredClass> registered;
    // Keeps the class's code mapped while the instance lives.
    std::shared_ptr<void> mapping;
    // Nulled once freed, which is how every accessor tells a freed instance.
    detail::Object *object = nullptr;
};

Instance Editor::create_instance(std::string_view class_name) {
    auto registered = impl_->classes.find(class_name);
    if (!registered) {
        throw CallError("No extension class \"" + std::string(class_name) + "\" is registered.");
    }
    std::shared_ptr<void> mapping;
    // The mapping is taken before any extension code runs; a library whose state is gone leaves it
    // empty.
    if (auto library = impl_->library(registered->library)) {
        mapping = library->mapping;
    }
    KXObjectPtr created = registered->info.create_instance_func(registered->info.class_userdata);
    // The callback's answer is looked up in the object database, so a pointer the editor never
    // made throws rather than being used.
    detail::Object *object = impl_->objects.find(created);
    if (object == nullptr) {
        throw CallError("The create-instance callback of \"" + registered->name + "\" answered no object.");
    }
    // Journaled before the instance check, so even an object destroyed just below is recorded.
    impl_->journal.add({JournalKind::create_instance, -1, registered->name, {}, object->id()});
    if (object->instance == nullptr) {
        // The bare object is destroyed before throwing, so it does not stay in the database.
        detail::destroy_object(*impl_, *object);
        throw CallError("The create-instance callback of \"" + registered->name +
                        "\" answered an object that carries no instance.");
    }
    auto state = std::make_unique<Instance::State>();
    state->editor = impl_.get();
    state->registered = std::move(registered);
    state->mapping = std::move(mapping);
    state->object = object;
    return Instance(std::move(state));
}

Instance::Instance(std::unique_ptr<State> state) noexcept : state_(std::move(state)) {}
Instance::Instance(Instance &&other) noexcept = default;

Instance &Instance::operator=(Instance &&other) noexcept {
    // Self-assignment is skipped, since free would otherwise destroy the object being kept.
    if (this != &other) {
        free();
        state_ = std::move(other.state_);
    }
    return *this;
}

Instance::~Instance() {
    free();
}

void Instance::free() {
    // A moved-from instance has no state and a freed one a null object; both make free a no-op, so
    // it may run more than once.
    if (!state_ || state_->object == nullptr) {
        return;
    }
    // The object is detached before destruction, so the instance counts as freed even if
    // destroy_object throws.
    detail::Object *object = std::exchange(state_->object, nullptr);
    // An editor that already ended took its objects with it.
    if (detail::current_editor() == state_->editor) {
        detail::destroy_object(*state_->editor, *object);
    }
}

bool Instance::valid() const noexcept {
    return state_ && state_->object != nullptr;
}

namespace {

} // namespace

// Every accessor except object goes through here, so using a freed or moved-from instance throws
// CallError instead of dereferencing null.
detail::Object &Instance::living() const {
    if (!state_ || state_->object == nullptr) {
        throw CallError("The instance was freed.");
    }
    return *state_->object;
}

KXObjectPtr Instance::object() const noexcept {
    return state_ ? state_->object : nullptr;
}

KXClassInstancePtr Instance::extension_instance() const {
    return living().instance;
}

KXObjectID Instance::id() const {
    return living().id();
}

std::string Instance::class_name() const {
    return living().class_name();
}

const RegisteredClass &Instance::registered_class() const noexcept {
    return *state_->registered;
}

std::optional<std::string> Instance::to_string() const {
    const detail::Object &object = living();
    const auto &info = state_->registered->info;
    if (info.to_string_func == nullptr) {
        return std::nullopt;
    }
    // valid starts false, so a callback that leaves it untouched answers nullopt.
    KXBool valid = detail::kx_false;
    String text;
    info.to_string_func(object.instance, &valid, &text);
    if (valid == detail::kx_false) {
        return std::nullopt;
    }
    return text.utf8();
}

KXClassCallVirtual Instance::get_virtual(std::string_view name) const {
    return detail::find_virtual(*state_->editor, *state_->registered, StringName(name));
}

void Instance::call_raw(std::string_view name, const KXConstTypePtr *arguments, KXTypePtr result) {
    detail::Object &object = living();
    const StringName method(name);
    // A get-virtual adapter on the class or its extension parents wins; the call-data pair is
    // tried only when there is none.
    if (KXClassCallVirtual adapter = detail::find_virtual(*state_->editor, *state_->registered, method)) {
        adapter(object.instance, arguments, result);
        return;
    }
    const auto &info = state_->registered->info;
    if (info.get_virtual_call_data_func != nullptr && info.call_virtual_with_data_func != nullptr) {
        // Null call data means the class does not answer this name, and the call goes on to the
        // error.
        if (void *call_data = info.get_virtual_call_data_func(info.class_userdata, &method)) {
            info.call_virtual_with_data_func(object.instance, &method, call_data, arguments, result);
            return;
        }
    }
    throw CallError("The class \"" + state_->registered->name + "\" has no virtual \"" + std::string(name) + "\".");
}

namespace {

using PtrcallArgument = std::variant<String, std::int64_t, KXBool>;

// Converts one Value to the C form its argument expects: a string argument takes a String or
// StringName, an integer only int64, a boolean a bool or a byte 0 to 255. Anything else throws,
// naming the 1-based argument.
PtrcallArgument convert_argument(const OperationSignature &operation, std::size_t index, const Value &value) {
    const ArgumentKind kind = operation.arguments[index];
    switch (kind) {
    case ArgumentKind::string:
        if (value.is<String>()) {
            return value.as<String>();
        }
        if (value.is<StringName>()) {
            return value.as<StringName>().to_string();
        }
        break;
    case ArgumentKind::integer:
        if (value.is<std::int64_t>()) {
            return value.as<std::int64_t>();
        }
        break;
    case ArgumentKind::boolean:
        if (value.is<bool>()) {
            return value.as<bool>() ? detail::kx_true : detail::kx_false;
        }
        // The raw byte, so that a caller can send what an editor might.
        if (value.is<std::int64_t>() && value.as<std::int64_t>() >= 0 && value.as<std::int64_t>() <= 255) {
            // The integer 2, for example, is sent as the KXBool 2 unchanged.
            return static_cast<KXBool>(value.as<std::int64_t>());
        }
        break;
    }
    throw CallError("Argument " + std::to_string(index + 1) + " of " + std::string(operation.name) + " must be " +
                    std::string(to_string(kind)) + ", not " + std::string(type_name(value.type())) + ".");
}

// Filled with a pattern behind the result byte, to see whether the adapter
// wrote more than the one byte of a boolean.
constexpr std::uint8_t guard_byte = 0xA5;

} // namespace

Value Instance::call(std::string_view operation, std::span<const Value> arguments) {
    const OperationSignature *signature = find_vcs_operation(operation);
    if (signature == nullptr) {
        throw CallError("There is no operation \"" + std::string(operation) + "\".");
    }
    if (arguments.size() != signature->arguments.size()) {
        throw CallError(std::string(operation) + " takes " + std::to_string(signature->arguments.size()) +
                        " arguments, not " + std::to_string(arguments.size()) + ".");
    }
    // Pointers are taken only after every argument is converted, so storage no longer grows and
    // each pointer stays valid through the call.
    std::vector<PtrcallArgument> storage;
    storage.reserve(arguments.size());
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        storage.push_back(convert_argument(*signature, i, arguments[i]));
    }
    std::vector<KXConstTypePtr> pointers;
    pointers.reserve(storage.size());
    for (const auto &argument : storage) {
        // Each pointer addresses the held alternative itself (String, int64 or KXBool), the
        // ptrcall form the adapter reads.
        pointers.push_back(std::visit([](const auto &held) -> KXConstTypePtr { return &held; }, argument));
    }

    switch (signature->result) {
    case ResultKind::none:
        // No result is expected, so the adapter gets nullptr as its result pointer.
        call_raw(operation, pointers.data(), nullptr);
        return {};
    case ResultKind::boolean: {
        // Byte 0 is the zeroed result and bytes 1 to 7 hold the guard; on a little-endian machine
        // an adapter that writes a 4-byte int 1 leaves byte 1 at 0, and the check throws.
        std::array<std::uint8_t, 8> bytes{};
        bytes.fill(guard_byte);
        bytes[0] = 0;
        call_raw(operation, pointers.data(), bytes.data());
        for (std::size_t i = 1; i < bytes.size(); ++i) {
            if (bytes[i] != guard_byte) {
                throw CallError(std::string(operation) + " wrote past the one byte of its boolean result.");
            }
        }
        // Only 0 and 1 are accepted; a byte such as 2 throws instead of being read as true.
        if (bytes[0] > 1) {
            throw CallError(std::string(operation) + " answered the byte " + std::to_string(bytes[0]) +
                            " as its boolean result, not 0 or 1.");
        }
        return Value(bytes[0] == 1);
    }
    case ResultKind::string: {
        // The result starts empty and the adapter writes into it in place.
        String result;
        call_raw(operation, pointers.data(), &result);
        return result;
    }
    case ResultKind::array: {
        Array result;
        call_raw(operation, pointers.data(), &result);
        return result;
    }
    }
    // Reached only for a result kind outside the four handled above.
    return {};
}

Value Instance::call(std::string_view operation, std::initializer_list<Value> arguments) {
    // The list's values live until this call returns, so the span stays valid throughout.
    return call(operation, std::span<const Value>(arguments.begin(), arguments.size()));
}

void Instance::recreate() {
    detail::Object &object = living();
    // The class recorded on the object is used when it has one, otherwise the class the instance
    // was created from.
    const auto registered = object.extension_class ? object.extension_class : state_->registered;
    const auto &info = registered->info;
    if (info.recreate_instance_func == nullptr) {
        throw CallError("The class \"" + registered->name + "\" has no recreate-instance callback.");
    }
    // object.instance is cleared before the old instance is freed and journaled, so the object
    // never points at a freed instance.
    if (KXClassInstancePtr old = std::exchange(object.instance, nullptr)) {
        state_->editor->journal.add({JournalKind::free_instance, -1, registered->name, {}, object.id()});
        info.free_instance_func(info.class_userdata, old);
    }
    // The callback gets the object itself and should attach the new instance to it; the checks
    // below compare the two.
    KXClassInstancePtr created = info.recreate_instance_func(info.class_userdata, &object);
    // Journaled before the checks, so a failed recreation is still recorded.
    state_->editor->journal.add({JournalKind::recreate_instance, -1, registered->name, {}, object.id()});
    if (created == nullptr) {
        throw CallError("The recreate-instance callback of \"" + registered->name + "\" answered no instance.");
    }
    // A null answer leaves the object with no instance; a non-null one the callback did not attach
    // is attached before the throw.
    if (object.instance != created) {
        // Attached here all the same, so that freeing the object frees it.
        object.instance = created;
        object.extension_class = registered;
        throw CallError("The recreate-instance callback of \"" + registered->name +
                        "\" did not attach the instance it answered to the object.");
    }
}

} // namespace kelvo::host
