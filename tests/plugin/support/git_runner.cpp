/*
 * Runs git commands in a private home folder with fixed identity, locale and time zone. The
 * constructor first writes the global config that environment() points git at. try_run returns the
 * raw result, and operator() throws with the command line and stderr on a nonzero exit. init and
 * commit_all are built on operator().
 */
#include "git_runner.h"

#include <cstdlib>
#include <stdexcept>

namespace kelvo::test {

GitRunner::GitRunner()
{
    write_file(home() / ".gitconfig", std::string("[user]\n\tname = ") + user_name + "\n\temail = " + user_email +
                                          "\n[init]\n\tdefaultBranch = main\n"
                                          "[core]\n\tautocrlf = false\n"
                                          "[commit]\n\tgpgsign = false\n"
                                          "[protocol \"file\"]\n\tallow = always\n");
}

std::vector<std::string> GitRunner::environment() const
{
    const char *path = std::getenv("PATH");
    // The whole environment is replaced, not extended, so settings from the caller's shell cannot
    // reach git. Only PATH is inherited, with a fallback when it is unset.
    std::vector<std::string> entries = {
        std::string("PATH=") + (path != nullptr ? path : "/usr/bin:/bin"),
        "HOME=" + home().string(),
        "XDG_CONFIG_HOME=" + (home() / ".config").string(),
        "GIT_CONFIG_NOSYSTEM=1",
        "GIT_CONFIG_GLOBAL=" + (home() / ".gitconfig").string(),
        "GIT_TERMINAL_PROMPT=0",
        "GIT_AUTHOR_NAME=" + std::string(user_name),
        "GIT_AUTHOR_EMAIL=" + std::string(user_email),
        "GIT_COMMITTER_NAME=" + std::string(user_name),
        "GIT_COMMITTER_EMAIL=" + std::string(user_email),
        "LANG=C",
        "LC_ALL=C",
        "TZ=UTC",
    };
    // With a date set, author and committer dates are fixed so commit ids repeat from run to run;
    // with an empty date git uses the clock.
    if (!date_.empty()) {
        entries.push_back("GIT_AUTHOR_DATE=" + date_);
        entries.push_back("GIT_COMMITTER_DATE=" + date_);
    }
    return entries;
}

ProcessResult GitRunner::try_run(const std::filesystem::path &directory,
                                 const std::vector<std::string> &arguments) const
{
    // -C runs git in the given folder without changing this process's working directory.
    std::vector<std::string> argv = {"git", "-C", directory.string()};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return run_process(argv, ProcessOptions{.working_directory = {}, .environment = environment(), .input = {}});
}

std::string GitRunner::operator()(const std::filesystem::path &directory,
                                  const std::vector<std::string> &arguments) const
{
    ProcessResult result = try_run(directory, arguments);
    if (result.exit_code != 0) {
        std::string command = "git -C " + directory.string();
        for (const std::string &argument : arguments) {
            command += " " + argument;
        }
        throw std::runtime_error(command + " failed with " + std::to_string(result.exit_code) + ": " + result.err);
    }
    return std::move(result.out);
}

void GitRunner::init(const std::filesystem::path &directory) const
{
    // create_directories lets init take a path whose parents do not exist yet.
    std::filesystem::create_directories(directory);
    (*this)(directory, {"init", "-q"});
}

void GitRunner::commit_all(const std::filesystem::path &directory, const std::string &message) const
{
    (*this)(directory, {"add", "-A"});
    (*this)(directory, {"commit", "-q", "--allow-empty", "-m", message});
}

} // namespace kelvo::test
