// FileAccess: real files for the extension, opened with the editor's modes.
#include "file_access.hpp"

#include "../core_classes.hpp"
#include "../editor_impl.hpp"
#include "../os/os.hpp"
#include "../ptrcall.hpp"

#include <kelvo_host/utf8_path.hpp>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>

namespace kelvo::host::detail {

// The self-move check keeps the descriptor from closing itself. Otherwise the current file is
// closed first, and its close error is dropped. The other descriptor then takes -1, so its
// destructor closes nothing.
FileDescriptor &FileDescriptor::operator=(FileDescriptor &&other) noexcept {
    if (this != &other) {
        reset();
        descriptor_ = std::exchange(other.descriptor_, -1);
    }
    return *this;
}

// -1 marks "no file". Storing -1 before closing means a failed close is never retried, and a
// second reset answers 0.
int FileDescriptor::reset() noexcept {
    if (descriptor_ < 0) {
        return 0;
    }
    const int result = os::close_file(std::exchange(descriptor_, -1));
    // errno is read right after the close, before anything else can change it.
    return result == 0 ? 0 : errno;
}

FileAccessObject::FileAccessObject(const CoreClass &core_class, KXObjectID id, FileDescriptor file,
                                   std::string path) noexcept
    : Object(core_class, id), file_(std::move(file)), path_(std::move(path)) {}

// Loops because write_file may write fewer bytes than asked; on Windows one call is capped at
// INT_MAX. A count of 0 on an open file writes nothing and answers true.
bool FileAccessObject::write(const std::uint8_t *bytes, std::size_t count, std::string_view method) {
    if (!file_.valid()) {
        report_editor_error(method, "the file \"" + path_ + "\" is closed.");
        return false;
    }
    std::size_t written = 0;
    while (written < count) {
        const std::ptrdiff_t result = os::write_file(file_.get(), bytes + written, count - written);
        if (result < 0) {
            if (errno == EINTR) {
                continue;
            }
            // Bytes from earlier passes of the loop stay in the file, so a failure can leave a
            // partial write.
            report_editor_error(method, "cannot write to \"" + path_ + "\": " + std::strerror(errno));
            return false;
        }
        written += static_cast<std::size_t>(result);
    }
    return true;
}

// After close the descriptor is -1, so a later write reports the file as closed, and a second
// close is quiet.
void FileAccessObject::close() {
    if (const int error = file_.reset(); error != 0) {
        report_editor_error("FileAccess.close", "closing \"" + path_ + "\" failed: " + std::strerror(error));
    }
}

namespace {

enum ModeFlags : std::int64_t {
    READ = 1,
    WRITE = 2,
    READ_WRITE = 3,
    WRITE_READ = 7,
};

// Nothing for a mode the editor does not have.
std::optional<os::FileMode> to_file_mode(std::int64_t mode) noexcept {
    // READ and READ_WRITE do not create the file, so opening a missing path with them fails. WRITE
    // and WRITE_READ create or empty it. Any other number, such as 4, answers nothing.
    switch (mode) {
    case READ:
        return os::FileMode{.read = true};
    case WRITE:
        return os::FileMode{.write = true, .create_and_truncate = true};
    case READ_WRITE:
        return os::FileMode{.read = true, .write = true};
    case WRITE_READ:
        return os::FileMode{.read = true, .write = true, .create_and_truncate = true};
    default:
        return std::nullopt;
    }
}

// dynamic_cast answers null for an object of another class, and the instance methods then do
// nothing.
FileAccessObject *file_of(Object *self) {
    return dynamic_cast<FileAccessObject *>(self);
}

// static (path: String, mode: int) -> FileAccess carrying one reference, or
// null when the file cannot be opened
void open(Object *, const KXConstTypePtr *arguments, KXTypePtr result) {
    const std::string path = argument<String>(arguments, 0).utf8();
    const std::int64_t mode = argument<std::int64_t>(arguments, 1);
    Editor::Impl *editor = current_editor();
    const std::optional<os::FileMode> file_mode = to_file_mode(mode);
    // An unknown mode is reported, yet the call goes on and answers null below.
    if (!file_mode) {
        report_editor_error("FileAccess.open", "there is no file mode " + std::to_string(mode) + ".");
    }
    KXObjectPtr opened = nullptr;
    // Without a current editor nothing opens and no error is reported.
    if (editor != nullptr && file_mode) {
        // The FileDescriptor owns whatever open_file answers. On failure it holds -1, the result
        // stays null and errno goes unreported.
        FileDescriptor file(os::open_file(path_from_utf8(path), *file_mode));
        if (file.valid()) {
            auto &object =
                editor->objects.create<FileAccessObject>(*find_core_class("FileAccess"), std::move(file), path);
            // The one reference belongs to the caller. When unreference brings it to zero,
            // destroying the object closes the file through FileDescriptor's destructor.
            object.references.store(1);
            // The journal records the construction with the new object's id.
            editor->journal.add({JournalKind::construct_object, -1, "FileAccess", {}, object.id()});
            opened = &object;
        }
    }
    set_result(result, opened);
}

// static (path: String) -> bool: a file (not a folder) is there
void file_exists(Object *, const KXConstTypePtr *arguments, KXTypePtr result) {
    std::error_code error;
    const std::filesystem::file_status status =
        std::filesystem::status(path_from_utf8(argument<String>(arguments, 0).utf8()), error);
    // The error_code overload never throws; a missing or unreadable path gives a status that
    // answers false. std::filesystem::status follows symbolic links.
    set_bool_result(result, std::filesystem::exists(status) && !std::filesystem::is_directory(status));
}

// (text: String): its UTF-8 bytes
void store_string(Object *self, const KXConstTypePtr *arguments, KXTypePtr) {
    const std::string text = argument<String>(arguments, 0).utf8();
    if (FileAccessObject *file = file_of(self)) {
        // The string's UTF-8 bytes are written as they are, with no terminator and no added
        // newline.
        file->write(reinterpret_cast<const std::uint8_t *>(text.data()), text.size(), "FileAccess.store_string");
    }
}

// (bytes: PackedByteArray)
void store_buffer(Object *self, const KXConstTypePtr *arguments, KXTypePtr) {
    const PackedByteArray &bytes = argument<PackedByteArray>(arguments, 0);
    if (FileAccessObject *file = file_of(self)) {
        file->write(bytes.data(), bytes.size(), "FileAccess.store_buffer");
    }
}

void close(Object *self, const KXConstTypePtr *, KXTypePtr) {
    if (FileAccessObject *file = file_of(self)) {
        file->close();
    }
}

} // namespace

// The third field is true for the two static methods, open and file_exists.
std::vector<MethodBind> file_access_methods() {
    return {
        {"FileAccess", "open", true, &open},
        {"FileAccess", "file_exists", true, &file_exists},
        {"FileAccess", "store_string", false, &store_string},
        {"FileAccess", "store_buffer", false, &store_buffer},
        {"FileAccess", "close", false, &close},
    };
}

} // namespace kelvo::host::detail
