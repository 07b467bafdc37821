/*
 * Wraps the posix_spawn file actions and attributes for one start of a program, initialising them
 * in the constructor and destroying them in the destructor. The constructor clears the child's
 * signal mask and resets the listed signals to their default action. Callers add file actions
 * through actions() and may call own_process_group before spawn, which applies the collected flags
 * and converts the argument and environment vectors to null-terminated pointer arrays.
 */
#include "process_spawn.h"

#include <csignal>
#include <stdexcept>
#include <system_error>

namespace kelvo::test {
namespace {

// The pointers point into `strings`, which must outlive their use; the trailing null pointer ends
// the array as posix_spawnp requires.
std::vector<char *> c_strings(const std::vector<std::string> &strings)
{
    std::vector<char *> pointers;
    pointers.reserve(strings.size() + 1);
    for (const std::string &text : strings) {
        pointers.push_back(const_cast<char *>(text.c_str()));
    }
    pointers.push_back(nullptr);
    return pointers;
}

} // namespace

SpawnSetup::SpawnSetup(std::initializer_list<int> default_signals)
{
    posix_spawn_file_actions_init(&actions_);
    posix_spawnattr_init(&attributes_);
    sigset_t signals;
    sigemptyset(&signals);
    // An empty set, so the child starts with no signal blocked.
    posix_spawnattr_setsigmask(&attributes_, &signals);
    for (const int signal_number : default_signals) {
        sigaddset(&signals, signal_number);
    }
    posix_spawnattr_setsigdefault(&attributes_, &signals);
    // Kept in flags_ and only applied in spawn, so that own_process_group can still add to them.
    flags_ = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
}

SpawnSetup::~SpawnSetup()
{
    posix_spawn_file_actions_destroy(&actions_);
    posix_spawnattr_destroy(&attributes_);
}

void SpawnSetup::own_process_group()
{
    // Group 0 makes the child's own process ID its group ID.
    posix_spawnattr_setpgroup(&attributes_, 0);
    flags_ = static_cast<short>(flags_ | POSIX_SPAWN_SETPGROUP);
}

pid_t SpawnSetup::spawn(const std::vector<std::string> &argv, const std::vector<std::string> &environment)
{
    if (argv.empty()) {
        throw std::invalid_argument("no program given");
    }
    posix_spawnattr_setflags(&attributes_, flags_);
    std::vector<char *> arguments = c_strings(argv);
    std::vector<char *> environment_pointers = c_strings(environment);
    pid_t pid = 0;
    const int spawned =
        posix_spawnp(&pid, argv.front().c_str(), &actions_, &attributes_, arguments.data(), environment_pointers.data());
    if (spawned != 0) {
        // posix_spawnp returns the error number instead of setting errno.
        throw std::system_error(spawned, std::generic_category(), "cannot start " + argv.front());
    }
    return pid;
}

} // namespace kelvo::test
