#include "ssh_git_server.h"
#include "process.h"

#include <pwd.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace kelvo::test {
namespace {

void run(const std::vector<std::string> &argv)
{
    const ProcessResult result = run_process(argv, ProcessOptions{});
    if (result.exit_code != 0) {
        throw std::runtime_error(argv.front() + " failed: " + result.err);
    }
}

// The client key pair: made in the clear, its public half taken, then the
// private half encrypted in PEM form, the key format that libssh2 reads with
// every back end. The passphrase goes through a file, never a command line.
void make_client_key(const std::filesystem::path &keys)
{
    const std::string plain = (keys / "client_plain").string();
    run({"ssh-keygen", "-q", "-t", "rsa", "-b", "2048", "-m", "PEM", "-N", "", "-f", plain});
    std::filesystem::rename(plain + ".pub", keys / "client_rsa.pub");
    write_file(keys / "passphrase", SshGitServer::passphrase);
    run({"openssl", "rsa", "-in", plain, "-aes128", "-traditional", "-passout",
         "file:" + (keys / "passphrase").string(), "-out", (keys / "client_rsa").string()});
    std::filesystem::remove(plain);
    std::filesystem::remove(keys / "passphrase");
    std::filesystem::permissions(keys / "client_rsa", std::filesystem::perms::owner_read |
                                                           std::filesystem::perms::owner_write);
}

std::string user_name()
{
    const passwd *entry = getpwuid(geteuid());
    if (entry == nullptr) {
        throw std::runtime_error("the user running the tests has no name");
    }
    return entry->pw_name;
}

// Made by the test, not the machine: throw-away keys, no password logins, no
// PAM, and the key files of a temporary folder accepted as they are.
std::string configuration(int port, const std::filesystem::path &keys)
{
    return "Port " + std::to_string(port) +
           "\n"
           "ListenAddress 127.0.0.1\n"
           "HostKey " +
           (keys / "host_rsa").string() +
           "\n"
           "PidFile none\n"
           "AuthorizedKeysFile " +
           (keys / "authorized_keys").string() +
           "\n"
           "PubkeyAuthentication yes\n"
           "PasswordAuthentication no\n"
           "KbdInteractiveAuthentication no\n"
           "PermitRootLogin prohibit-password\n"
           "StrictModes no\n"
           "UsePAM no\n"
           // Each key offered and each attempt refused shows in the log.
           "LogLevel VERBOSE\n";
}

} // namespace

SshGitServer::SshGitServer(const std::vector<std::string> &environment)
    : server_(
          "sshd",
          [this](int port) {
              const std::filesystem::path keys = keys_.path();
              if (!std::filesystem::exists(keys / "host_rsa")) {
                  run({"ssh-keygen", "-q", "-t", "rsa", "-b", "2048", "-N", "", "-f", (keys / "host_rsa").string()});
                  make_client_key(keys);
                  std::filesystem::copy_file(keys / "client_rsa.pub", keys / "authorized_keys");
                  // sshd insists on its privilege separation folder, which
                  // only a running system service would otherwise have made.
                  mkdir("/run/sshd", 0755);
              }
              const std::filesystem::path file = keys / ("sshd-" + std::to_string(port) + ".conf");
              write_file(file, configuration(port, keys));
              return std::vector<std::string>{"/usr/sbin/sshd", "-D", "-e", "-f", file.string()};
          },
          environment)
{
}

std::string SshGitServer::url(const std::filesystem::path &repository) const
{
    return "ssh://" + user_name() + "@127.0.0.1:" + std::to_string(server_.port()) + repository.string();
}

std::string SshGitServer::known_hosts_line() const
{
    std::string key = read_file(keys_ / "host_rsa.pub");
    while (!key.empty() && key.back() == '\n') {
        key.pop_back();
    }
    return "[127.0.0.1]:" + std::to_string(server_.port()) + " " + key + "\n";
}

} // namespace kelvo::test
