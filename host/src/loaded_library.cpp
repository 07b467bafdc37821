// Loading a library, calling its entry, initializing and deinitializing its
// levels, unloading it.
#include "editor_impl.hpp"
#include "os/os.hpp"

#include <kelvo_host/utf8_path.hpp>

#include <cstring>

namespace kelvo::host {

LoadedLibrary Editor::load_library(const std::filesystem::path &library, std::string_view entry_symbol) {
    // The state is shared between the returned LoadedLibrary and the editor's library table, which
    // keeps it by token.
    auto state = std::make_shared<detail::LibraryState>();
    state->path = library;

    std::string loader_error;
    // On failure the mapping is empty and loader_error holds the loader's message.
    state->mapping = os::load_library(library, loader_error);
    if (!state->mapping) {
        throw LoadError("Cannot load the library \"" + utf8_of(library) + "\": " + loader_error);
    }

    const std::string entry_name(entry_symbol);
    void *entry_address = os::find_export(state->mapping.get(), entry_name);
    if (entry_address == nullptr) {
        throw LoadError("The library \"" + utf8_of(library) + "\" has no entry function \"" + entry_name + "\".");
    }
    KXInitializationFunction entry = nullptr;
    static_assert(sizeof(entry) == sizeof(entry_address));
    // The export is an object pointer, and C++ does not convert it directly to a function pointer.
    // The bytes are copied instead, and the static_assert ensures the two pointers have the same
    // size.
    std::memcpy(&entry, &entry_address, sizeof(entry));

    // Known by its token before anything runs, as the levels register classes.
    {
        const std::lock_guard lock(impl_->libraries_mutex);
        impl_->libraries[state->token()] = state;
    }
    // This undoes the registration only when the entry refuses. After that, the library stays
    // registered until unload.
    const auto forget = [&] {
        const std::lock_guard lock(impl_->libraries_mutex);
        impl_->libraries.erase(state->token());
    };

    // The entry receives the host's lookup function and the token, and fills in the initialization
    // record. A return of zero means refusal.
    if (entry(&Editor::get_proc_address, state->token(), &state->initialization) == 0) {
        forget();
        throw LoadError("The entry function \"" + entry_name + "\" of \"" + utf8_of(library) +
                        "\" refused to initialize the library.");
    }
    // loaded is set before the levels run, so a later unload deinitializes whatever levels were
    // reached.
    state->loaded = true;
    const int minimum = static_cast<int>(state->initialization.minimum_initialization_level);
    // Levels below the minimum are skipped. A minimum of 2 runs level 2, then 3, and so on up to
    // one below KX_MAX_INITIALIZATION_LEVEL, in ascending order.
    for (int level = 0; level < KX_MAX_INITIALIZATION_LEVEL; ++level) {
        if (level < minimum) {
            continue;
        }
        // Each level is journaled and counted even when the library gave no initialize callback.
        impl_->journal.add({JournalKind::initialize, level, {}, {}, 0});
        if (state->initialization.initialize != nullptr) {
            state->initialization.initialize(state->initialization.userdata,
                                             static_cast<KXInitializationLevel>(level));
        }
        // The highest level reached is recorded so that unload can walk the levels back in
        // reverse.
        state->highest_initialized_level = level;
    }
    return LoadedLibrary(std::move(state));
}

LoadedLibrary::LoadedLibrary(std::shared_ptr<detail::LibraryState> state) noexcept : state_(std::move(state)) {}

LoadedLibrary::LoadedLibrary(LoadedLibrary &&other) noexcept = default;

// The library held here is unloaded before the other's state is taken. The moved-from object holds
// no state, so its destructor does nothing.
LoadedLibrary &LoadedLibrary::operator=(LoadedLibrary &&other) noexcept {
    if (this != &other) {
        unload();
        state_ = std::move(other.state_);
    }
    return *this;
}

LoadedLibrary::~LoadedLibrary() {
    unload();
}

void LoadedLibrary::unload() {
    // A moved-from or already unloaded library returns at once, so calling unload again does
    // nothing.
    if (!state_ || !state_->loaded) {
        return;
    }
    // Without a current editor, the deinitialize callbacks still run, but the journal, class
    // cleanup and table removal are skipped.
    Editor::Impl *editor = detail::current_editor();
    const int minimum = static_cast<int>(state_->initialization.minimum_initialization_level);
    // Levels run from the highest reached down to the minimum. Levels 1 to 3 deinitialize as 3, 2,
    // 1. At -1 the loop does not run.
    for (int level = state_->highest_initialized_level; level >= 0 && level >= minimum; --level) {
        if (editor != nullptr) {
            editor->journal.add({JournalKind::deinitialize, level, {}, {}, 0});
        }
        if (state_->initialization.deinitialize != nullptr) {
            state_->initialization.deinitialize(state_->initialization.userdata,
                                                static_cast<KXInitializationLevel>(level));
        }
    }
    state_->highest_initialized_level = -1;
    state_->loaded = false;
    if (editor != nullptr) {
        // Classes the library did not unregister would outlive its code.
        for (const auto &name : editor->classes.remove_library(state_->token())) {
            editor->print(OutputType::warning,
                          "The library \"" + utf8_of(state_->path) + "\" left the class \"" + name +
                              "\" registered at unload; it was removed.");
        }
        const std::lock_guard lock(editor->libraries_mutex);
        editor->libraries.erase(state_->token());
    }
    // The mapping is released last, after every callback and the class cleanup, because those
    // still use the library's code.
    state_->mapping.reset();
}

bool LoadedLibrary::loaded() const noexcept {
    return state_ && state_->loaded;
}

// The accessors dereference the state, so they must not be called on a moved-from object.
const std::filesystem::path &LoadedLibrary::path() const noexcept {
    return state_->path;
}

KXClassLibraryPtr LoadedLibrary::token() const noexcept {
    return state_->token();
}

const KXInitialization &LoadedLibrary::initialization() const noexcept {
    return state_->initialization;
}

} // namespace kelvo::host
