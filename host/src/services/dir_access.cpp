// DirAccess: removing files and empty folders by absolute path.
#include "../core_classes.hpp"
#include "../os/os.hpp"
#include "../ptrcall.hpp"
#include <kelvo_host/utf8_path.hpp>
#include <kelvo_host/value.hpp>

#include <cerrno>

namespace kelvo::host::detail {
namespace {

// The editor's error codes that removal answers.
enum ErrorCode : std::int64_t {
    OK = 0,
    FAILED = 1,
    ERR_FILE_NOT_FOUND = 7,
    ERR_FILE_NO_PERMISSION = 10,
};

// static (path: String) -> int: OK or the error code
void remove_absolute(Object *, const KXConstTypePtr *arguments, KXTypePtr result) {
    const std::string path = argument<String>(arguments, 0).utf8();
    std::int64_t code = OK;
    if (os::remove_file(path_from_utf8(path)) != 0) {
        switch (errno) {
        case ENOENT:
            code = ERR_FILE_NOT_FOUND;
            break;
        case EACCES:
        case EPERM:
            code = ERR_FILE_NO_PERMISSION;
            break;
        default:
            code = FAILED;
            break;
        }
    }
    set_result(result, code);
}

} // namespace

std::vector<MethodBind> dir_access_methods() {
    return {
        {"DirAccess", "remove_absolute", true, &remove_absolute},
    };
}

} // namespace kelvo::host::detail
