#include <kelvo/class_db.hpp>
#include <kelvo/error_report.hpp>

#include <algorithm>
#include <array>
#include <mutex>
#include <shared_mutex>
#include <unordered_map>
#include <utility>

namespace kelvo {

using internal::kx;

namespace {

struct VirtualMethod {
    std::string name;
    KXClassCallVirtual call = nullptr;
};

// What the binding keeps of one class for the whole load: its virtual
// operations and whether they are bound stay when the class is unregistered,
// so that a later registration in the same load binds nothing again.
struct ClassRecord {
    const StringName *name = nullptr;
    std::string parent;
    const KXInstanceBindingCallbacks *binding_callbacks = nullptr;
    std::vector<VirtualMethod> virtual_methods;
    bool initialized = false;
};

struct Registry {
    // Registration runs on the loading thread; lookups come from any
    // thread the editor calls from.
    std::shared_mutex mutex;
    std::unordered_map<std::string, ClassRecord> classes;
    // The class user data handed to the editor (the address of the class
    // name) back to the class.
    std::unordered_map<const void *, std::string> by_userdata;
    // Classes registered at each level, in registration order.
    std::array<std::vector<std::string>, MODULE_INITIALIZATION_LEVEL_MAX> registered;
    ModuleInitializationLevel current_level = MODULE_INITIALIZATION_LEVEL_CORE;
};

Registry &registry()
{
    static Registry instance;
    return instance;
}

bool valid_level(ModuleInitializationLevel p_level) noexcept
{
    return p_level >= MODULE_INITIALIZATION_LEVEL_CORE && p_level < MODULE_INITIALIZATION_LEVEL_MAX;
}

} // namespace

void ClassDB::record_class(const StringName &p_name, const StringName &p_parent,
                           const KXInstanceBindingCallbacks *p_binding_callbacks)
{
    Registry &db = registry();
    const std::string name = p_name.utf8();
    const std::string parent = p_parent.utf8();
    std::unique_lock lock(db.mutex);
    ClassRecord &record = db.classes[name];
    record.name = &p_name;
    record.parent = parent;
    record.binding_callbacks = p_binding_callbacks;
    db.by_userdata[&p_name] = name;

    // A class is unregistered once, at the level of its latest registration.
    for (auto &names : db.registered) {
        names.erase(std::remove(names.begin(), names.end(), name), names.end());
    }
    if (valid_level(db.current_level)) {
        db.registered[db.current_level].push_back(name);
    }
}

bool ClassDB::is_initialized(const StringName &p_name)
{
    Registry &db = registry();
    const std::string name = p_name.utf8();
    std::shared_lock lock(db.mutex);
    const auto found = db.classes.find(name);
    return found != db.classes.end() && found->second.initialized;
}

void ClassDB::mark_initialized(const StringName &p_name)
{
    Registry &db = registry();
    const std::string name = p_name.utf8();
    std::unique_lock lock(db.mutex);
    db.classes[name].initialized = true;
}

void ClassDB::bind_virtual_method(const StringName &p_class, const StringName &p_method, KXClassCallVirtual p_call,
                                  uint32_t)
{
    Registry &db = registry();
    const std::string class_name = p_class.utf8();
    const std::string method = p_method.utf8();
    std::unique_lock lock(db.mutex);
    const auto found = db.classes.find(class_name);
    if (found == db.classes.end()) {
        lock.unlock();
        KELVO_BINDING_ERROR("Cannot bind the virtual method \"" + method + "\": the class \"" + class_name +
                            "\" is not registered.");
        return;
    }
    std::vector<VirtualMethod> &methods = found->second.virtual_methods;
    const bool bound = std::any_of(methods.begin(), methods.end(),
                                   [&](const VirtualMethod &p_bound) { return p_bound.name == method; });
    if (bound) {
        lock.unlock();
        KELVO_BINDING_ERROR("The virtual method \"" + method + "\" of the class \"" + class_name +
                            "\" is bound already.");
        return;
    }
    methods.push_back(VirtualMethod{method, p_call});
}

std::vector<std::string> ClassDB::get_virtual_method_names(const StringName &p_class)
{
    Registry &db = registry();
    const std::string class_name = p_class.utf8();
    std::shared_lock lock(db.mutex);
    std::vector<std::string> names;
    const auto found = db.classes.find(class_name);
    if (found != db.classes.end()) {
        for (const VirtualMethod &method : found->second.virtual_methods) {
            names.push_back(method.name);
        }
    }
    return names;
}

const KXInstanceBindingCallbacks *ClassDB::get_instance_binding_callbacks(const StringName &p_class)
{
    Registry &db = registry();
    const std::string class_name = p_class.utf8();
    std::shared_lock lock(db.mutex);
    const auto found = db.classes.find(class_name);
    return found != db.classes.end() ? found->second.binding_callbacks : nullptr;
}

KXClassCallVirtual ClassDB::get_virtual_func(void *p_class_userdata, KXConstStringNamePtr p_name) noexcept
{
    if (p_class_userdata == nullptr || p_name == nullptr) {
        return nullptr;
    }
    try {
        const std::string method = StringName::_utf8_of(p_name);
        Registry &db = registry();
        std::shared_lock lock(db.mutex);
        const auto by_userdata = db.by_userdata.find(p_class_userdata);
        if (by_userdata == db.by_userdata.end()) {
            return nullptr;
        }
        // An extension class inherits the operations of the extension
        // classes it derives from; the climb ends at the first editor class.
        auto found = db.classes.find(by_userdata->second);
        while (found != db.classes.end()) {
            for (const VirtualMethod &bound : found->second.virtual_methods) {
                if (bound.name == method) {
                    return bound.call;
                }
            }
            found = db.classes.find(found->second.parent);
        }
    } catch (...) {
        KELVO_BINDING_ERROR("Out of memory while looking up a virtual method.");
    }
    return nullptr;
}

void ClassDB::_set_current_level(ModuleInitializationLevel p_level) noexcept
{
    Registry &db = registry();
    std::unique_lock lock(db.mutex);
    db.current_level = p_level;
}

void ClassDB::_initialize_level(ModuleInitializationLevel) noexcept
{
    // Nothing of the binding's own is set up per level: its classes are
    // those the extension registers in its initializer.
}

void ClassDB::_deinitialize_level(ModuleInitializationLevel p_level) noexcept
{
    if (!valid_level(p_level)) {
        return;
    }
    Registry &db = registry();
    std::vector<const StringName *> to_unregister;
    {
        std::unique_lock lock(db.mutex);
        std::vector<std::string> &names = db.registered[p_level];
        // Later classes may derive from earlier ones: unregister in reverse.
        for (auto name = names.rbegin(); name != names.rend(); ++name) {
            to_unregister.push_back(db.classes[*name].name);
        }
        names.clear();
    }
    for (const StringName *name : to_unregister) {
        kx.classdb_unregister_extension_class(kx.library, name->_native_ptr());
    }
}

} // namespace kelvo
