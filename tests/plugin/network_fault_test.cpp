// Fetch, push and pull against servers that misbehave: one that accepts the
// connection and never answers, one that takes no connection at all, and one
// that dies in the middle of a push. Each operation must end with its error,
// leave both repositories as they were, and never take the program down.
#include "network_fixture.h"
#include "process.h"
#include "tcp_relay.h"

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using kelvo::host::OutputType;
using kelvo::test::CallOutcome;
using kelvo::test::connect_advice;
using kelvo::test::error_texts;
using kelvo::test::located;
using kelvo::test::NetworkFixture;
using kelvo::test::PluginSession;
using kelvo::test::printed_texts;
using kelvo::test::ScopedEnvironment;
using kelvo::test::Transport;
using Texts = std::vector<std::string>;

// The bound every test here sets, far below the defaults, so that a wait
// that the bound ends ends soon.
constexpr const char *low_bound_ms = "1500";

struct Operation {
    const char *name;
    const char *start_line;
    int connect_line;
};

const Operation fetch{"_fetch", "GitPlugin: Performing fetch from origin", 414};
const Operation push{"_push", "GitPlugin: Performing push to origin", 536};
const Operation pull{"_pull", "GitPlugin: Performing pull from origin", 438};

CallOutcome call(NetworkFixture &fixture, const Operation &operation)
{
    if (std::string(operation.name) == "_push") {
        return fixture.session().call("_push", "origin", false);
    }
    return fixture.session().call(operation.name, "origin");
}

// The references of a repository, with their ids, as git lists them.
std::string references_of(const NetworkFixture &fixture, const std::filesystem::path &repository)
{
    return fixture.git()(repository, {"for-each-ref", "--format=%(objectname) %(refname)"});
}

// ---------------------------------------------------------------- a server that never answers

struct SilentCase {
    const char *name;
    Operation operation;
    const char *scheme;
};

class SilentServer : public testing::TestWithParam<SilentCase> {
protected:
    NetworkFixture fixture{Transport::local_path};
};

TEST_P(SilentServer, EndsTheOperationWithTheConnectionErrorAndChangesNothing)
{
    const SilentCase &c = GetParam();
    kelvo::test::SilentListener listener;
    fixture.git()(fixture.project(), {"remote", "set-url", "origin",
                                      std::string(c.scheme) + "://127.0.0.1:" + std::to_string(listener.port()) +
                                          "/origin.git"});
    fixture.commit_in_project("a.txt", "mine\n", "mine");
    const std::string references_before = references_of(fixture, fixture.project());
    const ScopedEnvironment bound("KELVO_GIT_NETWORK_TIMEOUT_MS", low_bound_ms);
    fixture.open_plugin();

    const CallOutcome outcome = call(fixture, c.operation);

    EXPECT_GE(listener.accepted(), 1);
    EXPECT_EQ(printed_texts(outcome), Texts{c.operation.start_line});
    const Texts errors = error_texts(outcome);
    ASSERT_EQ(errors.size(), 1U) << testing::PrintToString(errors);
    EXPECT_TRUE(errors.front().starts_with("GitPlugin: Could not connect to remote \"origin" + connect_advice +
                                           " Error "))
        << errors.front();
    EXPECT_TRUE(errors.front().ends_with(located(c.operation.name, c.operation.connect_line))) << errors.front();
    EXPECT_EQ(references_of(fixture, fixture.project()), references_before);
}

INSTANTIATE_TEST_SUITE_P(
    Transports, SilentServer,
    testing::Values(SilentCase{"fetch_git", fetch, "git"}, SilentCase{"fetch_http", fetch, "http"},
                    SilentCase{"fetch_https", fetch, "https"}, SilentCase{"fetch_ssh", fetch, "ssh"},
                    SilentCase{"push_git", push, "git"}, SilentCase{"push_http", push, "http"},
                    SilentCase{"push_https", push, "https"}, SilentCase{"push_ssh", push, "ssh"},
                    SilentCase{"pull_git", pull, "git"}, SilentCase{"pull_http", pull, "http"},
                    SilentCase{"pull_https", pull, "https"}, SilentCase{"pull_ssh", pull, "ssh"}),
    [](const testing::TestParamInfo<SilentCase> &case_info) { return std::string(case_info.param.name); });

// ---------------------------------------------------------------- a connection that never opens

// A listener whose queue of connections is full and that accepts none: the
// kernel drops every further attempt to connect, as a host that has gone
// away does, and the attempt waits until the connect bound ends it.
class FullListener {
public:
    FullListener()
    {
        listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (listener_ < 0 || bind(listener_, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0 ||
            listen(listener_, 0) != 0 || getsockname(listener_, reinterpret_cast<sockaddr *>(&address), &length) != 0) {
            throw std::runtime_error("cannot listen on 127.0.0.1");
        }
        port_ = ntohs(address.sin_port);
        // Connections that fill the queue; none is ever accepted.
        for (int &queued : queued_) {
            queued = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
            connect(queued, reinterpret_cast<const sockaddr *>(&address), sizeof address);
        }
    }
    ~FullListener()
    {
        for (const int queued : queued_) {
            close(queued);
        }
        close(listener_);
    }
    FullListener(const FullListener &) = delete;
    FullListener &operator=(const FullListener &) = delete;

    [[nodiscard]] int port() const noexcept { return port_; }

private:
    int listener_ = -1;
    int port_ = 0;
    int queued_[4] = {-1, -1, -1, -1};
};

class UnopenedConnection : public testing::TestWithParam<SilentCase> {
protected:
    NetworkFixture fixture{Transport::local_path};
};

TEST_P(UnopenedConnection, EndsWithTheConnectionTimedOut)
{
    const SilentCase &c = GetParam();
    const FullListener listener;
    fixture.git()(fixture.project(), {"remote", "set-url", "origin",
                                      std::string(c.scheme) + "://127.0.0.1:" + std::to_string(listener.port()) +
                                          "/origin.git"});
    const ScopedEnvironment bound("KELVO_GIT_NETWORK_TIMEOUT_MS", low_bound_ms);
    fixture.open_plugin();

    const CallOutcome outcome = call(fixture, c.operation);

    EXPECT_EQ(printed_texts(outcome), Texts{c.operation.start_line});
    EXPECT_EQ(error_texts(outcome),
              Texts{"GitPlugin: Could not connect to remote \"origin" + connect_advice +
                    " Error -1: failed to connect to 127.0.0.1: Operation timed out" +
                    located(c.operation.name, c.operation.connect_line)});
}

INSTANTIATE_TEST_SUITE_P(Transports, UnopenedConnection,
                         testing::Values(SilentCase{"fetch_git", fetch, "git"}, SilentCase{"fetch_https", fetch, "https"},
                                         SilentCase{"push_ssh", push, "ssh"}),
                         [](const testing::TestParamInfo<SilentCase> &case_info) {
                             return std::string(case_info.param.name);
                         });

// ---------------------------------------------------------------- kelvo-host against a failing server

// `kelvo-host push origin` on the fixture's project, as a user runs it, with
// the fixture's credentials and its HOME, in a process of its own: the test's
// own process ignores SIGPIPE, the program does not.
kelvo::test::ProcessResult run_host_push(const NetworkFixture &fixture)
{
    std::vector<std::string> argv = {PluginSession::host_program_path().string(),
                                      "--library",
                                      PluginSession::plugin_path().string(),
                                      "--project",
                                      fixture.project().string()};
    if (!fixture.credentials.username.empty()) {
        argv.insert(argv.end(), {"--username", fixture.credentials.username});
    }
    if (const auto authority = fixture.test_authority()) {
        argv.insert(argv.end(), {"--ca-file", authority->string()});
    }
    if (!fixture.credentials.ssh_public_key_path.empty()) {
        argv.insert(argv.end(), {"--ssh-public-key", fixture.credentials.ssh_public_key_path, "--ssh-private-key",
                                 fixture.credentials.ssh_private_key_path});
    }
    argv.insert(argv.end(), {"push", "origin"});
    std::vector<std::string> environment = fixture.git().environment();
    environment.push_back("KELVO_GIT_PASSWORD=" + fixture.credentials.password);
    environment.push_back("KELVO_GIT_PASSPHRASE=" + fixture.credentials.ssh_passphrase);
    return kelvo::test::run_process(argv, kelvo::test::ProcessOptions{.working_directory = fixture.project(),
                                                                      .environment = environment,
                                                                      .input = {}});
}

// Bytes that no compression shrinks, so that the pack is as large as the file.
std::string incompressible(std::size_t size)
{
    std::mt19937 generator(20261212);
    std::string bytes(size, '\0');
    std::generate(bytes.begin(), bytes.end(), [&generator] { return static_cast<char>(generator() & 0xFF); });
    return bytes;
}

class ServerDiesDuringPush : public testing::TestWithParam<Transport> {
protected:
    NetworkFixture fixture{GetParam()};
};

TEST_P(ServerDiesDuringPush, ThePushFailsAndTheProgramLives)
{
    // 4 MiB of pack; the relay cuts after 256 KiB of it are through.
    const std::string server_before = references_of(fixture, fixture.bare());
    kelvo::test::write_file(fixture.project() / "large.bin", incompressible(std::size_t{4} << 20));
    fixture.commit_in_project("a.txt", "mine\n", "large");
    const std::string project_before = references_of(fixture, fixture.project());
    const kelvo::test::CuttingRelay relay(fixture.server_port(), std::size_t{256} << 10);
    std::string url = fixture.url_of("origin.git");
    const std::string server_port = ":" + std::to_string(fixture.server_port()) + "/";
    url.replace(url.find(server_port), server_port.size(), ":" + std::to_string(relay.port()) + "/");
    fixture.git()(fixture.project(), {"remote", "set-url", "origin", url});
    if (const auto &ssh = fixture.ssh_server()) {
        // The SSH server is known by the address the client dials: the relay's.
        std::string known = ssh->known_hosts_line();
        known.replace(known.find(server_port.substr(0, server_port.size() - 1) + " "), server_port.size(),
                      ":" + std::to_string(relay.port()) + " ");
        kelvo::test::write_file(fixture.git().home() / ".ssh" / "known_hosts", known);
    }

    const kelvo::test::ProcessResult run = run_host_push(fixture);

    EXPECT_TRUE(relay.cut());
    // 1: the operation reported an error; 128 + 13 would be SIGPIPE.
    EXPECT_EQ(run.exit_code, 1) << run.err;
    EXPECT_NE(run.err.find("GitPlugin: Failed to push. Error "), std::string::npos) << run.err;
    EXPECT_EQ(run.out.find("GitPlugin: Push ended"), std::string::npos) << run.out;
    // Nothing lost or half-written on either side.
    EXPECT_EQ(references_of(fixture, fixture.bare()), server_before);
    EXPECT_EQ(references_of(fixture, fixture.project()), project_before);
    fixture.git()(fixture.bare(), {"fsck", "--no-progress"});
    fixture.git()(fixture.project(), {"fsck", "--no-progress"});
}

INSTANTIATE_TEST_SUITE_P(Servers, ServerDiesDuringPush,
                         testing::Values(Transport::git_daemon, Transport::smart_http, Transport::https,
                                         Transport::ssh),
                         [](const testing::TestParamInfo<Transport> &case_info) {
                             return std::string(kelvo::test::name_of(case_info.param));
                         });

// ---------------------------------------------------------------- a push the server refuses

TEST(RefusedPushThroughTheHost, ExitsWithOneAndNoEndLine)
{
    NetworkFixture fixture{Transport::git_daemon};
    fixture.refuse_pushes();
    fixture.commit_in_project("a.txt", "mine\n", "mine");
    const std::string server_before = references_of(fixture, fixture.bare());

    const kelvo::test::ProcessResult run = run_host_push(fixture);

    EXPECT_EQ(run.exit_code, 1) << run.err;
    EXPECT_NE(run.out.find("[rejected] refs/heads/main pre-receive hook declined"), std::string::npos) << run.out;
    EXPECT_NE(run.err.find("GitPlugin: The remote refused to update refs/heads/main: pre-receive hook declined"),
              std::string::npos)
        << run.err;
    EXPECT_EQ(run.out.find("GitPlugin: Push ended"), std::string::npos) << run.out;
    EXPECT_EQ(references_of(fixture, fixture.bare()), server_before);
}

} // namespace
