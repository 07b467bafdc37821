#pragma once

// A project with a remote "origin" that the test serves itself, over the
// transport the test names, and the plugin opened on the project. Shared by
// the fetch, push and pull tests.
//
//   server/origin.git   a bare repository, the remote
//   seed/               another clone of it, from which "someone else" pushes
//   project/            the user's clone, whose origin points at the server
//                       through the transport; the plugin works here
#include "git_daemon.h"
#include "git_runner.h"
#include "http_git_server.h"
#include "plugin_session.h"
#include "scoped_environment.h"
#include "ssh_git_server.h"
#include "temp_dir.h"
#include "tls_identity.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace kelvo::test {

enum class Transport {
    local_path, // a folder path: libgit2's local transport, no server
    file_url,   // the same folder as a file:// URL
    git_daemon, // git:// on 127.0.0.1
    smart_http, // http:// on 127.0.0.1, behind basic authentication
    https,      // the same over TLS, with a throw-away authority
    ssh,        // ssh:// to sshd on 127.0.0.1, with a passphrase-protected key
};

inline const char *name_of(Transport transport)
{
    switch (transport) {
    case Transport::local_path:
        return "local_path";
    case Transport::file_url:
        return "file_url";
    case Transport::git_daemon:
        return "git_daemon";
    case Transport::smart_http:
        return "smart_http";
    case Transport::https:
        return "https";
    case Transport::ssh:
        return "ssh";
    }
    return "unknown";
}

inline void PrintTo(Transport transport, std::ostream *out) { *out << name_of(transport); }

inline std::string trimmed(std::string text)
{
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) {
        text.pop_back();
    }
    return text;
}

// A folder as a file:// URL for the plugin: a Windows one names the drive
// (file:///Z:/tmp/...).
inline std::string file_url(const std::filesystem::path &folder)
{
    const std::string path = PluginSession::resolved_path_text(folder);
    return "file://" + (path.starts_with("/") ? path : "/" + path);
}

// Whether a report is `head`, the system's words for a refused connection,
// then `tail`: "Connection refused" on Linux; Windows words it its own way.
inline testing::AssertionResult is_refused_connection_report(const std::string &report, const std::string &head,
                                                             const std::string &tail)
{
    const bool framed = report.size() > head.size() + tail.size() && report.starts_with(head) && report.ends_with(tail);
    if (framed && (PluginSession::windows_host() || report == head + "Connection refused" + tail)) {
        return testing::AssertionSuccess();
    }
    return testing::AssertionFailure() << "not a refused connection: " << report;
}

// The five values of _set_credentials, in its order.
struct Credentials {
    std::string username;
    std::string password;
    std::string ssh_public_key_path;
    std::string ssh_private_key_path;
    std::string ssh_passphrase;
};

class NetworkFixture {
public:
    static constexpr const char *source_file = "kelvo-git-plugin/src/git_plugin";
    // The one account of the HTTP servers.
    static constexpr const char *http_user = "kelvo-user";
    static constexpr const char *http_password = "kelvo-s3cret-Passw0rd";

    // What open_plugin hands the plugin: the HTTP account, which the other
    // transports never ask for. A test may change it first.
    Credentials credentials{http_user, http_password, "", "", ""};
    // Over HTTPS: whether the editor reports the test's authority as a system
    // certificate; false leaves the machine's own bundle.
    bool trust_test_authority = true;
    // The home folder the plugin sees (and reads .ssh/known_hosts from) in
    // place of the runner's.
    std::optional<std::filesystem::path> plugin_home;

    // The project folder's name begins with project_prefix.
    explicit NetworkFixture(Transport transport, std::string_view project_prefix = "kelvo-project")
        : transport_(transport), project_(project_prefix)
    {
        git_(server_.path(), {"init", "-q", "--bare", "origin.git"});
        git_.init(seed_.path());
        write_file(seed_ / "a.txt", "first\n");
        git_.commit_all(seed_.path(), "first");
        git_(seed_.path(), {"remote", "add", "origin", bare().string()});
        git_(seed_.path(), {"push", "-q", "origin", "main"});
        git_(seed_.path(), {"branch", "-q", "--set-upstream-to=origin/main"});

        git_(project_.path(), {"clone", "-q", bare().string(), "."});
        if (transport == Transport::git_daemon) {
            daemon_.emplace(server_.path(), git_.environment());
        } else if (transport == Transport::smart_http) {
            http_.emplace(server_.path(), http_user, http_password, git_.environment());
        } else if (transport == Transport::https) {
            tls_.emplace();
            http_.emplace(server_.path(), http_user, http_password, git_.environment(), &*tls_);
        } else if (transport == Transport::ssh) {
            ssh_.emplace(git_.environment());
            // The key pair and its passphrase; the URL names the user.
            credentials = {"", "", ssh_->public_key().string(), ssh_->private_key().string(),
                           SshGitServer::passphrase};
            // libgit2 trusts an SSH server only through known_hosts, read
            // from the isolated HOME.
            write_file(git_.home() / ".ssh" / "known_hosts", ssh_->known_hosts_line());
        }
        git_(project_.path(), {"remote", "set-url", "origin", url_of("origin.git")});
    }

    // Starts the plugin on the project as the editor does; a test may first
    // change the project or the remote.
    void open_plugin() { open_plugin(project_.path()); }
    void open_plugin(const std::filesystem::path &project)
    {
        // libgit2 reads HOME as _initialize starts it: the runner's isolated
        // one unless the test chose another.
        home_.emplace("HOME", plugin_home.value_or(git_.home()).string());
        host::EditorOptions editor{.project_dir = project};
        if (tls_ && trust_test_authority) {
            // The editor's system certificates, which _initialize hands to libgit2.
            editor.ca_file = tls_->ca_certificate();
        }
        session_.emplace(SessionOptions{.editor = editor});
        session_->call("_set_credentials", credentials.username, credentials.password,
                       credentials.ssh_public_key_path, credentials.ssh_private_key_path, credentials.ssh_passphrase);
        session_->call("_initialize", project.string());
        session_->take_output();
    }

    ~NetworkFixture()
    {
        if (session_) {
            session_->call("_shut_down");
        }
    }

    NetworkFixture(const NetworkFixture &) = delete;
    NetworkFixture &operator=(const NetworkFixture &) = delete;

    // The URL of a repository under the server folder, through the transport.
    [[nodiscard]] std::string url_of(const std::string &relative) const
    {
        if (daemon_) {
            return daemon_->url(relative);
        }
        if (http_) {
            return http_->url(relative);
        }
        if (ssh_) {
            return ssh_->url(server_ / relative);
        }
        if (transport_ == Transport::file_url) {
            return file_url(server_ / relative);
        }
        return (server_ / relative).string();
    }

    // The port the transport's server listens on; 0 for a folder remote.
    [[nodiscard]] int server_port() const
    {
        if (daemon_) {
            return daemon_->server().port();
        }
        if (http_) {
            return http_->server().port();
        }
        if (ssh_) {
            return ssh_->server().port();
        }
        return 0;
    }
    // The authority the HTTPS server's certificate comes from, if any.
    [[nodiscard]] std::optional<std::filesystem::path> test_authority() const
    {
        if (tls_) {
            return tls_->ca_certificate();
        }
        return std::nullopt;
    }
    [[nodiscard]] const std::optional<HttpGitServer> &http_server() const { return http_; }
    [[nodiscard]] const std::optional<SshGitServer> &ssh_server() const { return ssh_; }

    [[nodiscard]] std::filesystem::path bare() const { return server_ / "origin.git"; }
    [[nodiscard]] const std::filesystem::path &project() const { return project_.path(); }
    [[nodiscard]] const std::filesystem::path &seed() const { return seed_.path(); }
    // An empty folder for a second project, which lives as long as the plugin.
    [[nodiscard]] const std::filesystem::path &empty_project() const { return empty_project_.path(); }
    [[nodiscard]] const GitRunner &git() const { return git_; }
    [[nodiscard]] PluginSession &session() { return *session_; }
    [[nodiscard]] Transport transport() const { return transport_; }

    // A commit that someone else pushes to the server's main; answers its id.
    std::string push_from_seed(const std::string &file, const std::string &content, const std::string &message)
    {
        write_file(seed_ / file, content);
        git_.commit_all(seed_.path(), message);
        git_(seed_.path(), {"push", "-q", "origin", "HEAD:main"});
        return id_of(seed_.path(), "HEAD");
    }

    // A commit in the project, not pushed; answers its id.
    std::string commit_in_project(const std::string &file, const std::string &content, const std::string &message)
    {
        write_file(project_ / file, content);
        git_.commit_all(project_.path(), message);
        return id_of(project_.path(), "HEAD");
    }

    [[nodiscard]] std::string id_of(const std::filesystem::path &repository, const std::string &revision) const
    {
        return trimmed(git_(repository, {"rev-parse", revision}));
    }
    [[nodiscard]] std::string server_id(const std::string &revision) const { return id_of(bare(), revision); }

    // The server refuses every pushed reference with its pre-receive hook.
    void refuse_pushes() const
    {
        const std::filesystem::path hook = bare() / "hooks" / "pre-receive";
        write_file(hook, "#!/bin/sh\necho 'pushes are closed' >&2\nexit 1\n");
        std::filesystem::permissions(hook, std::filesystem::perms::owner_all);
    }

private:
    Transport transport_;
    GitRunner git_;
    TempDir server_{"kelvo-remote"};
    TempDir seed_{"kelvo-seed"};
    TempDir project_;
    TempDir empty_project_{"kelvo-project"};
    std::optional<GitDaemon> daemon_;
    std::optional<TlsIdentity> tls_;
    std::optional<HttpGitServer> http_;
    std::optional<SshGitServer> ssh_;
    std::optional<ScopedEnvironment> home_;
    std::optional<PluginSession> session_;
};

// What the plugin adds to the message of a connection that failed.
inline const std::string connect_advice =
    "\". Are your credentials correct? Try using a PAT token (in case you are using Github) as your password.";

// The place the plugin names in its reports: " in <source file>:<operation>#L<line>".
inline std::string located(const std::string &operation, int line)
{
    return std::string(" in ") + NetworkFixture::source_file + ":" + operation + "#L" + std::to_string(line);
}

inline std::vector<std::string> printed_texts(const CallOutcome &outcome)
{
    return texts_of(outcome.output, host::OutputType::print);
}

inline std::vector<std::string> error_texts(const CallOutcome &outcome)
{
    return texts_of(outcome.output, host::OutputType::error);
}

} // namespace kelvo::test
