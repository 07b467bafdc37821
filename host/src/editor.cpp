/*
 * Builds and tears down the single editor of the process and answers the public Editor queries by
 * forwarding to its Impl state. The constructor resolves and prepares the project folder and
 * creates the ProjectSettings singleton, and the OS singleton when asked. It then claims the
 * process-wide slot living_editor by compare-exchange, and a second editor throws. The interface
 * functions reach the state through current_editor(), which reads that slot. Errors go to that
 * editor's output, or to stderr when none lives.
 */
#include "editor_impl.hpp"

#include "core_classes.hpp"

#include <kelvo_host/utf8_path.hpp>

#include <atomic>
#include <cstdio>
#include <system_error>

namespace kelvo::host {

namespace {

// Set by Editor's constructor and cleared by its destructor; the C interface functions find the
// editor state only through this slot.
std::atomic<Editor::Impl *> living_editor{nullptr};

std::filesystem::path resolve_project_dir(const std::filesystem::path &requested) {
    std::error_code error;
    // An empty request means the working directory.
    const std::filesystem::path folder = requested.empty() ? std::filesystem::current_path() : requested;
    // With an error code, is_directory does not throw; a missing path and a failed check both
    // answer false and take this message.
    if (!std::filesystem::is_directory(folder, error)) {
        throw HostError("The project folder \"" + utf8_of(folder) + "\" does not exist or is not a folder.");
    }
    // canonical resolves links and dot segments, so project_dir is absolute.
    std::filesystem::path canonical = std::filesystem::canonical(folder, error);
    if (error) {
        throw HostError("The project folder \"" + utf8_of(folder) + "\" cannot be resolved: " + error.message());
    }
    // As the editor does, make the project's own folder for its files.
    std::filesystem::create_directories(canonical / ".kelvo", error);
    // create_directories reports no error for a folder that already exists, so reopening a project
    // passes.
    if (error) {
        throw HostError("Cannot create \"" + utf8_of(canonical / ".kelvo") + "\": " + error.message());
    }
    return canonical;
}

std::string version_text_of(const InterfaceVersion &version) {
    return "Kelvo Engine v" + std::to_string(version.major) + "." + std::to_string(version.minor) + "." +
           std::to_string(version.patch);
}

} // namespace

// The initializers depend on declaration order: options is declared before project_dir,
// hidden_functions, version_text and output, so it is already moved in when they read it.
Editor::Impl::Impl(EditorOptions editor_options)
    : options(std::move(editor_options)), project_dir(resolve_project_dir(options.project_dir)),
      hidden_functions(options.hidden_functions.begin(), options.hidden_functions.end()),
      version_text(version_text_of(options.reported_version)), output(options.output_listener) {
    if (options.os_singleton) {
        // Dereferenced directly because OS and ProjectSettings are entries of the fixed core
        // table.
        auto &os = objects.create<detail::Object>(*detail::find_core_class("OS"));
        os.singleton = true;
        os_singleton = &os;
    }
    auto &settings = objects.create<detail::Object>(*detail::find_core_class("ProjectSettings"));
    settings.singleton = true;
    project_settings_singleton = &settings;
}

void Editor::Impl::print(OutputType type, std::string text) {
    output.add(OutputRecord{type, std::move(text), std::nullopt});
}

void Editor::Impl::report(OutputType type, std::string text, SourceLocation location) {
    output.add(OutputRecord{type, std::move(text), std::move(location)});
}

std::shared_ptr<detail::LibraryState> Editor::Impl::library(KXClassLibraryPtr token) {
    const std::lock_guard lock(libraries_mutex);
    const auto found = libraries.find(token);
    // The map holds weak references, so a library whose state is gone answers nullptr, just as an
    // unknown token does.
    return found == libraries.end() ? nullptr : found->second.lock();
}

namespace detail {

Editor::Impl *current_editor() noexcept {
    // Acquire pairs with the constructor's compare-exchange, so a thread that sees the pointer
    // also sees the finished state.
    return living_editor.load(std::memory_order_acquire);
}

void report_editor_error(std::string_view function, std::string_view text) noexcept {
    // Building the message can throw bad_alloc; the catch keeps the function noexcept and falls
    // back to a fixed text.
    try {
        std::string message = std::string(function) + ": " + std::string(text);
        if (Editor::Impl *editor = current_editor()) {
            editor->print(OutputType::error, std::move(message));
        } else {
            std::fprintf(stderr, "kelvo-host: no editor: %s\n", message.c_str());
        }
    } catch (...) {
        std::fputs("kelvo-host: out of memory while reporting an error\n", stderr);
    }
}

} // namespace detail

Editor::Editor(EditorOptions options) : impl_(std::make_unique<Impl>(std::move(options))) {
    Impl *expected = nullptr;
    // Succeeds only while the slot is empty; on failure impl_ is destroyed along with the throwing
    // constructor.
    if (!living_editor.compare_exchange_strong(expected, impl_.get(), std::memory_order_acq_rel)) {
        throw HostError("Only one editor can live in a process at a time.");
    }
    // Editor::current reaches the public object through this back pointer.
    impl_->owner = this;
}

Editor::~Editor() {
    // The slot is emptied first, so later interface calls see no editor, and Instance::free skips
    // objects this teardown takes away.
    living_editor.store(nullptr, std::memory_order_release);
    // What extensions left behind (their files, say) goes with the editor;
    // no extension code is called, as their libraries may be gone.
    auto remaining = impl_->objects.remove_all();
    remaining.clear();
}

Editor &Editor::current() {
    // The public object is found through its state: the one living editor.
    if (detail::current_editor() == nullptr) {
        throw HostError("No editor is living.");
    }
    return *detail::current_editor()->owner;
}

std::vector<OutputRecord> Editor::take_output() {
    return impl_->output.take();
}

std::vector<JournalEvent> Editor::journal() const {
    return impl_->journal.events();
}

void Editor::clear_journal() {
    impl_->journal.clear();
}

std::optional<RegisteredClass> Editor::find_class(std::string_view name) const {
    auto found = impl_->classes.find(name);
    if (!found) {
        return std::nullopt;
    }
    return *found;
}

std::vector<RegisteredClass> Editor::registered_classes() const {
    return impl_->classes.all();
}

KXClassCallVirtual Editor::get_virtual(std::string_view class_name, std::string_view method) const {
    auto found = impl_->classes.find(class_name);
    if (!found) {
        throw CallError("No extension class \"" + std::string(class_name) + "\" is registered.");
    }
    return detail::find_virtual(*impl_, *found, StringName(method));
}

void Editor::set_next_instance_id(KXObjectID id) {
    // An id not above every id given so far is refused, so ids stay increasing.
    if (!impl_->objects.set_next_id(id)) {
        throw HostError("Object id " + std::to_string(id) + " is not above every id given so far.");
    }
}

std::size_t Editor::object_count() const {
    return impl_->objects.size();
}

const std::filesystem::path &Editor::project_dir() const noexcept {
    return impl_->project_dir;
}

const EditorOptions &Editor::options() const noexcept {
    return impl_->options;
}

// Only these two names are answered; OS is nullptr when the editor was made without it, as is any
// other name.
KXObjectPtr Editor::singleton(std::string_view name) const {
    if (name == "OS") {
        return impl_->os_singleton;
    }
    if (name == "ProjectSettings") {
        return impl_->project_settings_singleton;
    }
    return nullptr;
}

} // namespace kelvo::host
