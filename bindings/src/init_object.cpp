/*
 * Starts the extension when the editor loads it. InitObject collects the initializer, terminator
 * and minimum level. init then resolves every interface function through the editor's lookup and
 * refuses an editor that is too old or lacks functions or variant conversions. After that it
 * publishes the filled table as the global kx and copies the callbacks into a file-level
 * ModuleCallbacks. The per-level hooks initialize_level and deinitialize_level read that record:
 * each sets ClassDB's current level, runs the module callback, and then lets ClassDB act on that
 * level. Only the first successful init resolves the table; later calls only fill the
 * initialization record again.
 */
#include <kelvo/class_db.hpp>
#include <kelvo/error_report.hpp>
#include <kelvo/init_object.hpp>
#include <kelvo/interface_table.hpp>

#include <cstdio>
#include <exception>
#include <string>
#include <vector>

namespace kelvo {

using internal::kx;

namespace {

// What the editor's per-level calls reach, set by the first successful init
// and kept while the library is loaded.
struct ModuleCallbacks {
    // Guards the one-time resolution and is set only once kx holds the full table.
    bool initialized = false;
    InitObject::Callback initializer = nullptr;
    InitObject::Callback terminator = nullptr;
};
ModuleCallbacks module;

// The file path shown in refusal reports, computed from __FILE__ at compile time.
constexpr const char *source_path = internal::binding_source_path(__FILE__);

// Before the table is accepted the binding's usual report has no editor to
// print to, so refusals go through the candidate table's own print_error.
void report_refusal(const internal::InterfaceTable &p_table, const std::string &p_reason, int32_t p_line) noexcept
{
    if (p_table.print_error != nullptr) {
        p_table.print_error(p_reason.c_str(), "init", source_path, p_line, internal::false_byte);
    } else {
        std::fprintf(stderr, "ERROR: %s\n   at: init (%s:%d)\n", p_reason.c_str(), source_path, static_cast<int>(p_line));
    }
}

// Compares the major number first, then the minor number; patch is ignored. For a build at 4.2, an
// editor at 4.1 or 3.9 is older, while 4.3 and 5.0 are not.
bool is_older_than_built_for(const KXKelvoVersion &p_version) noexcept
{
    if (p_version.major != KX_INTERFACE_VERSION_MAJOR) {
        return p_version.major < KX_INTERFACE_VERSION_MAJOR;
    }
    return p_version.minor < KX_INTERFACE_VERSION_MINOR;
}

// Joins the names as "a", "b", "c" with a comma and space between them; an empty list gives an
// empty string.
std::string quoted_list(const std::vector<const char *> &p_names)
{
    std::string text;
    for (const char *name : p_names) {
        if (!text.empty()) {
            text += ", ";
        }
        text += '"';
        text += name;
        text += '"';
    }
    return text;
}

// Exceptions from the extension's callback are reported and swallowed, so ClassDB's own step for
// the level still runs afterwards.
void run_module_callback(InitObject::Callback p_callback, KXInitializationLevel p_level, const char *p_what) noexcept
{
    if (p_callback == nullptr) {
        return;
    }
    try {
        p_callback(static_cast<ModuleInitializationLevel>(p_level));
    } catch (const std::exception &error) {
        KELVO_BINDING_ERROR(std::string("The extension's ") + p_what + " failed: " + error.what());
    } catch (...) {
        KELVO_BINDING_ERROR(std::string("The extension's ") + p_what + " failed.");
    }
}

// The level is set before the callback runs, so ClassDB holds it during the callback; ClassDB's
// own level step runs after it.
void initialize_level(void *, KXInitializationLevel p_level) noexcept
{
    ClassDB::_set_current_level(static_cast<ModuleInitializationLevel>(p_level));
    run_module_callback(module.initializer, p_level, "initializer");
    ClassDB::_initialize_level(static_cast<ModuleInitializationLevel>(p_level));
}

// Same order as initialize_level: the extension's terminator runs before ClassDB deinitializes the
// level.
void deinitialize_level(void *, KXInitializationLevel p_level) noexcept
{
    ClassDB::_set_current_level(static_cast<ModuleInitializationLevel>(p_level));
    run_module_callback(module.terminator, p_level, "terminator");
    ClassDB::_deinitialize_level(static_cast<ModuleInitializationLevel>(p_level));
}

} // namespace

// Only stores its arguments; nothing is checked until init.
InitObject::InitObject(KXInterfaceGetProcAddress p_get_proc_address, KXClassLibraryPtr p_library,
                       KXInitialization *r_initialization) noexcept
    : get_proc_address_(p_get_proc_address), library_(p_library), initialization_(r_initialization)
{
}

void InitObject::register_initializer(Callback p_initializer) noexcept
{
    initializer_ = p_initializer;
}

void InitObject::register_terminator(Callback p_terminator) noexcept
{
    terminator_ = p_terminator;
}

void InitObject::set_minimum_library_initialization_level(ModuleInitializationLevel p_level) noexcept
{
    minimum_level_ = p_level;
}

KXBool InitObject::init() const noexcept
{
    // Without both there is nothing to resolve and no record to fill, so the load is refused at
    // once.
    if (initialization_ == nullptr || get_proc_address_ == nullptr) {
        report_refusal(kx, "The editor passed no interface lookup function or no initialization record; the "
                           "extension is not loaded.",
                       __LINE__);
        return internal::false_byte;
    }

    // Runs once per loaded library; a later call skips resolution and only refills the record.
    if (!module.initialized) {
        try {
            internal::InterfaceTable table;
            std::vector<const char *> missing;
// For each name KX_INTERFACE_FUNCTIONS lists, looks the function up by its name string and
// collects every name that comes back null, so all the missing names are reported in one message.
#define KELVO_RESOLVE_FUNCTION(m_name)                                                                                 \
    table.m_name = reinterpret_cast<kx_##m_name##_fn>(get_proc_address_(#m_name));                                    \
    if (table.m_name == nullptr) {                                                                                     \
        missing.push_back(#m_name);                                                                                    \
    }
            KX_INTERFACE_FUNCTIONS(KELVO_RESOLVE_FUNCTION)
#undef KELVO_RESOLVE_FUNCTION

            // An older editor is named as such, even when it also lacks
            // functions: that is the reason they are missing.
            if (table.get_kelvo_version != nullptr) {
                // Zero-initialized, so any field the version getter leaves unset reads as zero.
                KXKelvoVersion version{};
                table.get_kelvo_version(&version);
                if (is_older_than_built_for(version)) {
                    report_refusal(table,
                                   "The extension needs version " + std::to_string(KX_INTERFACE_VERSION_MAJOR) + "." +
                                       std::to_string(KX_INTERFACE_VERSION_MINOR) +
                                       " or newer of the editor's extension interface, and this editor offers " +
                                       std::to_string(version.major) + "." + std::to_string(version.minor) + "." +
                                       std::to_string(version.patch) +
                                       (version.string != nullptr ? std::string(" (") + version.string + ")" : "") +
                                       "; the extension is not loaded.",
                                   __LINE__);
                    return internal::false_byte;
                }
            }
            if (!missing.empty()) {
                report_refusal(table,
                               std::string("The extension needs the editor interface function") +
                                   (missing.size() > 1 ? "s " : " ") + quoted_list(missing) +
                                   ", which this editor does not offer; the extension is not loaded.",
                               __LINE__);
                return internal::false_byte;
            }

            // Fills both conversion arrays for every variant type after NIL, up to but not
            // including MAX; NIL gets no entry. A type that lacks either direction refuses the
            // load, and the message names its number.
            for (int type = KX_VARIANT_TYPE_NIL + 1; type < KX_VARIANT_TYPE_MAX; ++type) {
                const auto variant_type = static_cast<KXVariantType>(type);
                table.variant_from_type[type] = table.get_variant_from_type_constructor(variant_type);
                table.variant_to_type[type] = table.get_variant_to_type_constructor(variant_type);
                if (table.variant_from_type[type] == nullptr || table.variant_to_type[type] == nullptr) {
                    report_refusal(table,
                                   "The editor offers no variant conversion for value type " + std::to_string(type) +
                                       "; the extension is not loaded.",
                                   __LINE__);
                    return internal::false_byte;
                }
            }

            // kx is assigned only after every check passes, so a refused init leaves the global
            // table as it was.
            table.library = library_;
            kx = table;
            module.initializer = initializer_;
            module.terminator = terminator_;
            module.initialized = true;
        } catch (...) {
            // Reached when building the table or a message throws; initialized stays false, so the
            // next init tries resolution again.
            report_refusal(kx, "Out of memory while starting the extension; the extension is not loaded.", __LINE__);
            return internal::false_byte;
        }
    }

    // Filled on every successful call, the first one included; userdata is null because the hooks
    // read the file-level callbacks.
    initialization_->minimum_initialization_level = static_cast<KXInitializationLevel>(minimum_level_);
    initialization_->userdata = nullptr;
    initialization_->initialize = &initialize_level;
    initialization_->deinitialize = &deinitialize_level;
    return internal::true_byte;
}

} // namespace kelvo
