// The editor's state, shared by the interface functions (which reach it
// through current_editor(), as the C interface carries no context) and the
// public classes.
#pragma once

#include "class_registry.hpp"
#include "journal_log.hpp"
#include "object_db.hpp"
#include "output_log.hpp"

#include <kelvo_host/editor.hpp>

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>

namespace kelvo::host {

namespace detail {

// One loaded library. Its address is the library token handed to it.
struct LibraryState {
    std::filesystem::path path;
    // The mapped code, closed when the library is unloaded and no instance
    // of its classes lives any more (each instance holds a copy).
    std::shared_ptr<void> mapping;
    KXInitialization initialization{};
    // The levels initialized so far, from the minimum level up.
    int highest_initialized_level = -1;
    bool loaded = false;

    KXClassLibraryPtr token() noexcept { return this; }
};

} // namespace detail

struct Editor::Impl {
    explicit Impl(EditorOptions editor_options);

    Editor *owner = nullptr;
    EditorOptions options;
    std::filesystem::path project_dir;
    std::set<std::string, std::less<>> hidden_functions;
    std::string version_text;

    detail::OutputLog output;
    detail::JournalLog journal;
    detail::ObjectDb objects;
    detail::ClassRegistry classes;

    // Libraries by token; an instance keeps the library of its class mapped.
    std::mutex libraries_mutex;
    std::map<KXClassLibraryPtr, std::weak_ptr<detail::LibraryState>> libraries;

    detail::Object *os_singleton = nullptr;
    detail::Object *project_settings_singleton = nullptr;

    void print(OutputType type, std::string text);
    void report(OutputType type, std::string text, SourceLocation location);
    std::shared_ptr<detail::LibraryState> library(KXClassLibraryPtr token);
};

namespace detail {

// The living editor, or nullptr.
Editor::Impl *current_editor() noexcept;

// Records an error of the editor itself (a misuse of the interface or a
// failing service); safe to call with no editor (it then goes to stderr).
void report_editor_error(std::string_view function, std::string_view text) noexcept;

// classdb_construct_object: an editor class, or an extension class through
// its create-instance callback. nullptr (reported) for a class that cannot be
// built.
KXObjectPtr construct_object(Editor::Impl &editor, std::string_view class_name);

// object_destroy: frees the extension instance (free-instance), then the
// instance bindings (their free callbacks), then the object.
void destroy_object(Editor::Impl &editor, Object &object);

// The record of a class whose get-virtual is asked: the class itself, then
// its extension parents.
KXClassCallVirtual find_virtual(Editor::Impl &editor, const RegisteredClass &registered, const StringName &name);

} // namespace detail
} // namespace kelvo::host
