#include "background_process.h"
#include "process_spawn.h"
#include "temp_dir.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdlib>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <mutex>
#include <set>
#include <sstream>
#include <cstdio>
#include <sys/prctl.h>
#include <thread>
#include <netinet/in.h>
#include <stdexcept>
#include <sys/socket.h>
#include <sys/wait.h>
#include <system_error>
#include <unistd.h>

namespace kelvo::test {
namespace {

// A socket, closed when it goes out of scope.
class Socket {
public:
    Socket() : fd_(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0))
    {
        if (fd_ < 0) {
            throw std::system_error(errno, std::generic_category(), "socket");
        }
    }
    Socket(const Socket &) = delete;
    Socket &operator=(const Socket &) = delete;
    ~Socket() { close(fd_); }
    [[nodiscard]] int get() const noexcept { return fd_; }

private:
    int fd_;
};

// The programs that BackgroundProcess objects run right now.
std::mutex live_mutex;
std::set<pid_t> live_programs;

// A server's per-connection processes may leave its process group (sshd puts
// each in a session of its own) and outlive it. Orphans come to this process
// rather than to init, which may never reap them, so that they can be ended
// and reaped here and leave nothing behind, not even a zombie.
void adopt_orphans()
{
    static const bool adopted = prctl(PR_SET_CHILD_SUBREAPER, 1) == 0;
    (void)adopted;
}

// This process's children that no BackgroundProcess runs: the orphans above.
// (run_process waits for its children before it returns.)
std::vector<pid_t> orphans()
{
    std::vector<pid_t> found;
    const pid_t self = getpid();
    const std::lock_guard<std::mutex> lock(live_mutex);
    for (const auto &entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) {
            continue;
        }
        std::ifstream stat_file(entry.path() / "stat");
        std::string stat;
        std::getline(stat_file, stat);
        // "pid (name) state ppid ...": the name may hold anything, so the
        // fields are counted from its closing parenthesis.
        const std::string::size_type name_end = stat.rfind(')');
        if (name_end == std::string::npos || name_end + 4 >= stat.size()) {
            continue;
        }
        const pid_t parent = static_cast<pid_t>(std::atol(stat.c_str() + name_end + 4));
        const pid_t pid = static_cast<pid_t>(std::atol(name.c_str()));
        if (parent == self && live_programs.count(pid) == 0) {
            found.push_back(pid);
        }
    }
    return found;
}

sockaddr_in loopback(int port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

} // namespace

BackgroundProcess::BackgroundProcess(const std::vector<std::string> &argv,
                                     const std::vector<std::string> &environment, std::filesystem::path log_file)
    : log_file_(std::move(log_file))
{
    if (argv.empty()) {
        throw std::invalid_argument("BackgroundProcess: no program given");
    }
    adopt_orphans();
    SpawnSetup setup({SIGPIPE, SIGTERM});
    posix_spawn_file_actions_addopen(setup.actions(), STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(setup.actions(), STDOUT_FILENO, log_file_.c_str(),
                                     O_WRONLY | O_CREAT | O_APPEND, 0600);
    posix_spawn_file_actions_adddup2(setup.actions(), STDOUT_FILENO, STDERR_FILENO);
    // A group of its own: stopping the group stops the server's children too.
    setup.own_process_group();
    pid_ = setup.spawn(argv, environment);
    const std::lock_guard<std::mutex> lock(live_mutex);
    live_programs.insert(pid_);
}

BackgroundProcess::~BackgroundProcess()
{
    kill(-pid_, SIGTERM);
    if (!exited_) {
        int status = 0;
        while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
    }
    kill(-pid_, SIGKILL);
    {
        const std::lock_guard<std::mutex> lock(live_mutex);
        live_programs.erase(pid_);
    }
    // Whatever the server left running on its own ends now. Ending one may
    // orphan its children in turn, so this goes on until none is left; a
    // bound keeps a process that cannot be ended from hanging the tests.
    for (int round = 0; round < 100; ++round) {
        const std::vector<pid_t> left = orphans();
        if (left.empty()) {
            return;
        }
        for (const pid_t orphan : left) {
            kill(orphan, SIGKILL);
            int status = 0;
            while (waitpid(orphan, &status, 0) < 0 && errno == EINTR) {
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

bool BackgroundProcess::running()
{
    if (exited_) {
        return false;
    }
    int status = 0;
    exited_ = waitpid(pid_, &status, WNOHANG) == pid_;
    return !exited_;
}

std::string BackgroundProcess::log() const { return read_file(log_file_); }

int free_loopback_port()
{
    const Socket probe;
    sockaddr_in address = loopback(0);
    if (bind(probe.get(), reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0) {
        throw std::system_error(errno, std::generic_category(), "bind 127.0.0.1:0");
    }
    socklen_t length = sizeof address;
    if (getsockname(probe.get(), reinterpret_cast<sockaddr *>(&address), &length) != 0) {
        throw std::system_error(errno, std::generic_category(), "getsockname");
    }
    return ntohs(address.sin_port);
}

bool accepts_connections(int port)
{
    const Socket client;
    const sockaddr_in address = loopback(port);
    return connect(client.get(), reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0;
}

namespace {

// The inodes of the sockets that listen on the TCP port, from the kernel's
// tables of IPv4 and IPv6 sockets ("local-address:PORT" in hexadecimal,
// state 0A for LISTEN).
std::set<std::string> listening_socket_inodes(int port)
{
    char port_suffix[8];
    std::snprintf(port_suffix, sizeof port_suffix, ":%04X", static_cast<unsigned int>(port));
    std::set<std::string> inodes;
    for (const char *table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
        std::ifstream lines(table);
        std::string line;
        std::getline(lines, line); // the column names
        while (std::getline(lines, line)) {
            std::istringstream fields(line);
            std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout, inode;
            fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >> timeout >> inode;
            if (state == "0A" && local.ends_with(port_suffix)) {
                inodes.insert(inode);
            }
        }
    }
    return inodes;
}

// The process group of a process, from the fifth field of its stat line
// (the second, its name in parentheses, may itself hold blanks).
pid_t process_group_of(const std::filesystem::path &process)
{
    std::ifstream stat_file(process / "stat");
    std::string stat;
    std::getline(stat_file, stat);
    const std::size_t name_end = stat.rfind(')');
    if (name_end == std::string::npos) {
        return -1;
    }
    std::istringstream fields(stat.substr(name_end + 1));
    std::string state;
    pid_t parent = -1;
    pid_t group = -1;
    fields >> state >> parent >> group;
    return group;
}

} // namespace

bool group_listens_on(pid_t group, int port)
{
    const std::set<std::string> inodes = listening_socket_inodes(port);
    if (inodes.empty()) {
        return false;
    }
    std::error_code ignored;
    for (const std::filesystem::directory_entry &process : std::filesystem::directory_iterator("/proc", ignored)) {
        const std::string name = process.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos || process_group_of(process.path()) != group) {
            continue;
        }
        for (const std::filesystem::directory_entry &descriptor :
             std::filesystem::directory_iterator(process.path() / "fd", ignored)) {
            const std::string target = std::filesystem::read_symlink(descriptor.path(), ignored).string();
            if (target.starts_with("socket:[") && inodes.contains(target.substr(8, target.size() - 9))) {
                return true;
            }
        }
    }
    return false;
}

} // namespace kelvo::test
