/*
 * Writes a lighttpd configuration and user file into the object's temporary folder and starts
 * lighttpd on them through LoopbackServer, which calls the lambda for each port it tries. The
 * configuration runs git-http-backend as CGI for /git with GIT_PROJECT_ROOT at the base folder and
 * demands basic authentication there. It enables TLS only when an identity is given. url and
 * error_log read back the chosen port and the log file.
 */
#include "http_git_server.h"

namespace kelvo::test {
namespace {

// lighttpd's own quoting: a double-quoted string with \ and " escaped.
std::string quoted(const std::string &text)
{
    // E.g. a\b"c becomes "a\\b\"c".
    std::string out = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
        }
        out += c;
    }
    return out + "\"";
}

std::string configuration(int port, const std::filesystem::path &base, const std::filesystem::path &users,
                          const std::filesystem::path &error_log, const TlsIdentity *tls)
{
    const std::string backend = "/usr/lib/git-core/git-http-backend";
    std::string text;
    text += "server.document-root = " + quoted(base.string()) + "\n";
    text += "server.bind = \"127.0.0.1\"\n";
    text += "server.port = " + std::to_string(port) + "\n";
    text += "server.errorlog = " + quoted(error_log.string()) + "\n";
    text += "server.modules = (\"mod_auth\", \"mod_authn_file\", \"mod_alias\", \"mod_setenv\", \"mod_cgi\"" +
            std::string(tls != nullptr ? ", \"mod_openssl\"" : "") + ")\n";
    text += "alias.url = (\"/git\" => " + quoted(backend) + ")\n";
    text += "$HTTP[\"url\"] =~ \"^/git\" {\n";
    // An empty extension and an empty handler run every file under /git, here the aliased backend,
    // as a CGI program of its own.
    text += "  cgi.assign = (\"\" => \"\")\n";
    // GIT_HTTP_EXPORT_ALL lets the backend serve every repository under the root without a
    // per-repository export marker.
    text += "  setenv.set-environment = (\"GIT_PROJECT_ROOT\" => " + quoted(base.string()) +
            ", \"GIT_HTTP_EXPORT_ALL\" => \"1\")\n";
    text += "}\n";
    // lighttpd slows every refused login down; the tests refuse logins on
    // purpose and need no such brake.
    text += "server.feature-flags = (\"auth.delay-invalid-creds\" => \"disable\")\n";
    text += "auth.backend = \"plain\"\n";
    text += "auth.backend.plain.userfile = " + quoted(users.string()) + "\n";
    text += "auth.require = (\"/git\" => (\"method\" => \"basic\", \"realm\" => \"kelvo\", \"require\" => "
            "\"valid-user\"))\n";
    if (tls != nullptr) {
        text += "ssl.engine = \"enable\"\n";
        text += "ssl.pemfile = " + quoted(tls->server_certificate().string()) + "\n";
        text += "ssl.privkey = " + quoted(tls->server_key().string()) + "\n";
    }
    return text;
}

} // namespace

// Members start in declaration order, so config_ exists when LoopbackServer's constructor calls
// the lambda. user and password are taken by reference because the lambda runs only within that
// constructor.
HttpGitServer::HttpGitServer(const std::filesystem::path &base, const std::string &user, const std::string &password,
                             const std::vector<std::string> &environment, const TlsIdentity *tls)
    : tls_(tls != nullptr),
      server_(
          "lighttpd",
          [this, base, tls, &user, &password](int port) {
              // The password stays in this folder's user file: never on a
              // command line.
              const std::filesystem::path users = config_ / "users";
              write_file(users, user + ":" + password + "\n");
              // One file per port, e.g. lighttpd-40123.conf, so each port tried gets its own
              // configuration.
              const std::filesystem::path file = config_ / ("lighttpd-" + std::to_string(port) + ".conf");
              write_file(file, configuration(port, base, users, config_ / "error.log", tls));
              return std::vector<std::string>{"lighttpd", "-D", "-f", file.string()};
          },
          environment)
{
}

std::string HttpGitServer::error_log() const
{
    const std::filesystem::path file = config_ / "error.log";
    // Empty until lighttpd has written the log.
    return std::filesystem::exists(file) ? read_file(file) : std::string();
}

std::string HttpGitServer::url(const std::string &relative_path) const
{
    return std::string(tls_ ? "https" : "http") + "://127.0.0.1:" + std::to_string(server_.port()) + "/git/" +
           relative_path;
}

} // namespace kelvo::test
