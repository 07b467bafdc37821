/*
 * Builds the repositories the fuzzer works on, under a fresh mkdtemp folder. The constructor runs
 * the fixture script on the root, copies the work folder it fills into template, and holds a bound
 * loopback socket for refused_port. reset replaces work with a fresh copy of template before each
 * input, and the destructor closes the socket and removes the root.
 */
#include "fuzz_fixture.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

namespace kelvo::fuzz {

namespace fs = std::filesystem;

namespace {

fs::path fresh_temp_folder()
{
    std::string pattern = (fs::temp_directory_path() / "kelvo-fuzz.XXXXXX").string();
    // mkdtemp rewrites the XXXXXX in place, so it needs a writable NUL-terminated copy of the
    // pattern.
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (mkdtemp(buffer.data()) == nullptr) {
        throw std::system_error(errno, std::generic_category(), "mkdtemp " + pattern);
    }
    return fs::path(buffer.data());
}

void copy_tree(const fs::path &from, const fs::path &to)
{
    // copy_symlinks copies links as links instead of copying their targets.
    fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
}

} // namespace

FuzzFixture::FuzzFixture() : root_(fresh_temp_folder())
{
    template_ = root_ / "template";
    work_ = root_ / "work";
    home_ = root_ / "home";
    // Made where the inputs work, since the project's configuration names its
    // remote by absolute path, then kept aside.
    const std::string command =
        std::string("bash '") + KELVO_FUZZ_FIXTURE_SCRIPT + "' '" + root_.string() + "' >/dev/null";
    if (std::system(command.c_str()) != 0) {
        throw std::runtime_error("the fuzz fixture could not be made: " + command);
    }
    copy_tree(work_, template_);

    refused_socket_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    // Port 0 lets the kernel pick a free port on bind, and getsockname then reads which one; since
    // the socket never listens, connections to it are refused.
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (refused_socket_ < 0 || bind(refused_socket_, reinterpret_cast<sockaddr *>(&address), length) != 0 ||
        getsockname(refused_socket_, reinterpret_cast<sockaddr *>(&address), &length) != 0) {
        throw std::system_error(errno, std::generic_category(), "a refused loopback port");
    }
    refused_port_ = ntohs(address.sin_port);
}

FuzzFixture::~FuzzFixture()
{
    if (refused_socket_ >= 0) {
        close(refused_socket_);
    }
    std::error_code ignored;
    fs::remove_all(root_, ignored);
}

void FuzzFixture::reset() const
{
    fs::remove_all(work_);
    copy_tree(template_, work_);
    fs::create_directories(empty_folder());
}

} // namespace kelvo::fuzz
