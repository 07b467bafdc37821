// The stand-in editor: loads extension libraries, keeps their classes and
// objects, offers the editor's services and drives extension instances the
// way the editor does.
//
//   kelvo::host::Editor editor({.project_dir = "/path/to/project"});
//   auto library = editor.load_library("/path/libkelvo-git-plugin.so");
//   auto plugin = editor.create_instance("GitPlugin");
//   kelvo::host::Value ok = plugin.call("_initialize", {kelvo::host::Value::text("/path/to/project")});
//   for (const auto &record : editor.take_output()) ...
//
// The C interface carries no context, so one Editor serves the whole process
// at a time: constructing a second one while the first lives throws.
// Instances must end before the Editor; a LoadedLibrary unloads (deinitializes
// its levels) when it ends or on unload(), and its code stays mapped while an
// instance of one of its classes lives.
#pragma once

#include <kelvo_host/journal.hpp>
#include <kelvo_host/operations.hpp>
#include <kelvo_host/output.hpp>
#include <kelvo_host/value.hpp>

#include <kx/kx_extension.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace kelvo::host {

// Every failure the host reports to its C++ caller.
class HostError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A library that will not load, has no entry function, or whose entry
// answered false.
class LoadError : public HostError {
public:
    using HostError::HostError;
};

// A call that cannot be made: no such class or operation, wrong arguments,
// or an extension that broke the calling convention.
class CallError : public HostError {
public:
    using HostError::HostError;
};

struct InterfaceVersion {
    std::uint32_t major = KX_INTERFACE_VERSION_MAJOR;
    std::uint32_t minor = KX_INTERFACE_VERSION_MINOR;
    std::uint32_t patch = KX_INTERFACE_VERSION_PATCH;
};

struct EditorOptions {
    // The project folder; empty means the current directory. It must exist;
    // the editor makes its ".kelvo" folder as it starts.
    std::filesystem::path project_dir{};
    // The CA bundle that OS.get_system_ca_certificates reads; empty means the
    // system's own trusted certificates (/etc/ssl/certs/ca-certificates.crt
    // on Linux, the root certificate store on Windows).
    std::filesystem::path ca_file{};

    // For tests: an editor without the OS singleton.
    bool os_singleton = true;
    // For tests: OS.get_entropy(n) answers n + entropy_size_delta bytes
    // (never fewer than 0).
    std::int64_t entropy_size_delta = 0;
    // For tests: the version get_kelvo_version reports, e.g. an older one.
    InterfaceVersion reported_version{};
    // For tests: interface functions the lookup answers NULL for.
    std::vector<std::string> hidden_functions{};

    // Called with every output record as it is made (on the thread that made
    // it, in order), besides recording it; e.g. to show progress live.
    std::function<void(const OutputRecord &)> output_listener{};
};

// An extension class as registered, with a copy of its creation record.
struct RegisteredClass {
    KXClassLibraryPtr library = nullptr;
    std::string name;
    std::string parent;
    KXClassCreationInfo3 info{};
};

namespace detail {
struct LibraryState;
class Object;
} // namespace detail

class Instance;

class LoadedLibrary {
public:
    LoadedLibrary(LoadedLibrary &&other) noexcept;
    LoadedLibrary &operator=(LoadedLibrary &&other) noexcept;
    LoadedLibrary(const LoadedLibrary &) = delete;
    LoadedLibrary &operator=(const LoadedLibrary &) = delete;
    ~LoadedLibrary();

    // Deinitializes levels 3 to 0 (those at or above the minimum level) and
    // closes the library once no instance of it lives. Safe to repeat.
    void unload();
    bool loaded() const noexcept;

    const std::filesystem::path &path() const noexcept;
    // The token the library was given, as it comes back in registrations.
    KXClassLibraryPtr token() const noexcept;
    // The record as the entry function filled it in.
    const KXInitialization &initialization() const noexcept;

private:
    friend class Editor;
    explicit LoadedLibrary(std::shared_ptr<detail::LibraryState> state) noexcept;
    std::shared_ptr<detail::LibraryState> state_;
};

// One extension object, made by its class's create-instance callback and
// freed (free-instance, then the editor object) when this ends.
class Instance {
public:
    Instance(Instance &&other) noexcept;
    Instance &operator=(Instance &&other) noexcept;
    Instance(const Instance &) = delete;
    Instance &operator=(const Instance &) = delete;
    ~Instance();

    // Calls one of the 23 virtual operations by name: checks the arguments
    // against its signature (a String for a string, an integer for an
    // integer, a bool or an integer 0..255 as the raw byte for a boolean),
    // converts them to their ptrcall form, calls the adapter from the class's
    // get-virtual callback and reads the result back (nil for none).
    // Throws CallError for an unknown operation, a class without it, wrong
    // arguments, or a boolean result written past its one byte.
    Value call(std::string_view operation, std::span<const Value> arguments = {});
    Value call(std::string_view operation, std::initializer_list<Value> arguments);

    // The adapter the class's get-virtual callback answers, or nullptr.
    KXClassCallVirtual get_virtual(std::string_view name) const;
    // Calls any virtual by name with arguments already in ptrcall form.
    // Throws CallError when the class answers no adapter.
    void call_raw(std::string_view name, const KXConstTypePtr *arguments, KXTypePtr result);

    // Frees the extension instance (free-instance) and asks the class's
    // recreate-instance callback for a new one on the same editor object.
    void recreate();
    // Frees the extension instance and the editor object. Safe to repeat.
    void free();
    bool valid() const noexcept;

    KXObjectPtr object() const noexcept;
    KXClassInstancePtr extension_instance() const;
    KXObjectID id() const;
    // The extension class name, as object_get_class_name answers it.
    std::string class_name() const;
    // What the class's to-string callback answers; nullopt when it has none
    // or it answers "not valid".
    std::optional<std::string> to_string() const;
    const RegisteredClass &registered_class() const noexcept;

private:
    friend class Editor;
    struct State;
    explicit Instance(std::unique_ptr<State> state) noexcept;
    // The object, or CallError when the instance was freed.
    detail::Object &living() const;
    std::unique_ptr<State> state_;
};

class Editor {
public:
    explicit Editor(EditorOptions options = {});
    Editor(const Editor &) = delete;
    Editor &operator=(const Editor &) = delete;
    ~Editor();

    // The living editor; throws HostError when there is none.
    static Editor &current();

    // Loads the library (RTLD_NOW | RTLD_LOCAL), calls its entry function
    // with the lookup function, a fresh token and the initialization record,
    // and initializes levels 0 to 3 (those at or above the minimum level the
    // record asks for). Throws LoadError.
    LoadedLibrary load_library(const std::filesystem::path &library, std::string_view entry_symbol = "git_plugin_init");

    // Builds a new object of a registered extension class through its
    // create-instance callback. Safe from several threads at once.
    // Throws CallError for an unknown class or a callback that answers no
    // object carrying an instance.
    Instance create_instance(std::string_view class_name);

    // The lookup function handed to extensions: answers NULL for unknown and
    // hidden names.
    static KXInterfaceFunctionPtr get_proc_address(const char *name) noexcept;

    // Output recorded since the last take, in order; clears it.
    std::vector<OutputRecord> take_output();
    std::vector<JournalEvent> journal() const;
    void clear_journal();

    std::optional<RegisteredClass> find_class(std::string_view name) const;
    std::vector<RegisteredClass> registered_classes() const;
    // The adapter a registered class's get-virtual callback answers for a
    // name, or nullptr; throws CallError for an unknown class.
    KXClassCallVirtual get_virtual(std::string_view class_name, std::string_view method) const;

    // The next object made gets this id; ids stay unique and increasing, so
    // it must be above every id given so far (throws HostError otherwise).
    void set_next_instance_id(KXObjectID id);
    // Objects of the editor alive now (singletons included).
    std::size_t object_count() const;

    const std::filesystem::path &project_dir() const noexcept;
    const EditorOptions &options() const noexcept;

    // The editor's own singleton ("OS", "ProjectSettings") or nullptr.
    KXObjectPtr singleton(std::string_view name) const;

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

} // namespace kelvo::host
