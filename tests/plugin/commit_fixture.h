#pragma once

// A work tree in a fresh temporary folder, the git command line that builds
// and reads it, and the editor with the plugin opened on it, for the tests of
// _commit.

#include "git_runner.h"
#include "plugin_session.h"
#include "process.h"
#include "scoped_environment.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace kelvo::test {

// Runs the host program that the tests drive (PluginSession::host_command)
// as a user does, `kelvo-host --project PROJECT COMMAND...`, with HOME (and
// the XDG folder) at `home`, where git's global configuration holds the
// identity or nothing.
inline ProcessResult run_host_program(const std::filesystem::path &project, const std::filesystem::path &home,
                                      const std::vector<std::string> &command)
{
    std::vector<std::string> argv = PluginSession::host_command();
    argv.insert(argv.end(), {"--project", project.string()});
    argv.insert(argv.end(), command.begin(), command.end());
    std::vector<std::string> environment = current_environment();
    std::erase_if(environment, [](const std::string &entry) {
        return entry.starts_with("HOME=") || entry.starts_with("XDG_CONFIG_HOME=");
    });
    environment.push_back("HOME=" + home.string());
    environment.push_back("XDG_CONFIG_HOME=" + (home / ".config").string());
    return run_process(argv, ProcessOptions{.working_directory = project, .environment = environment, .input = {}});
}

// What the user's global configuration holds when the plugin starts libgit2:
// the runner's identity, or nothing at all.
enum class Identity { runner, none };

class CommitFixture : public testing::Test {
protected:
    void TearDown() override
    {
        if (!session_) {
            return;
        }
        // Every start of libgit2 ends before the plugin is unloaded, as the
        // editor does; the guard refuses once none is left.
        for (int start = 0; start < 4; ++start) {
            const CallOutcome outcome = session_->call("_shut_down");
            if (outcome.result == host::Value(true) || refused_as_not_started(outcome)) {
                break;
            }
        }
        session_.reset();
    }

    static bool refused_as_not_started(const CallOutcome &outcome)
    {
        const std::vector<std::string> errors = texts_of(outcome.output, host::OutputType::error);
        return errors.size() == 1 && errors[0].starts_with("GitPlugin: _shut_down was called while libgit2 is not");
    }

    [[nodiscard]] const std::filesystem::path &work() const noexcept { return work_.path(); }

    void write(const std::string &path, const std::string &text) const { write_file(work() / path, text); }
    void run(const std::vector<std::string> &arguments) const { git(work(), arguments); }

    // git's answer without its final newline.
    [[nodiscard]] std::string trimmed(const std::vector<std::string> &arguments) const
    {
        std::string out = git(work(), arguments);
        if (!out.empty() && out.back() == '\n') {
            out.pop_back();
        }
        return out;
    }

    // The object a revision names, or "" when it names none.
    [[nodiscard]] std::string id_of(const std::string &revision) const
    {
        const ProcessResult result = git.try_run(work(), {"rev-parse", "--verify", "-q", revision});
        if (result.exit_code != 0) {
            return {};
        }
        return result.out.substr(0, result.out.find('\n'));
    }

    // A commit's parents in their stored order, in the work tree's repository
    // or another one.
    [[nodiscard]] std::vector<std::string> parents_of(const std::string &revision) const
    {
        return parents_of(revision, work());
    }
    [[nodiscard]] std::vector<std::string> parents_of(const std::string &revision,
                                                      const std::filesystem::path &repository) const
    {
        std::istringstream words(git(repository, {"rev-list", "--parents", "-n", "1", revision}));
        std::vector<std::string> ids;
        for (std::string id; words >> id;) {
            ids.push_back(id);
        }
        if (!ids.empty()) {
            ids.erase(ids.begin()); // the commit itself
        }
        return ids;
    }

    // The editor, opened on the work tree. libgit2 reads HOME (and the XDG
    // folder) when _initialize starts it, so both point at the identity that
    // the test asks for, for as long as the session lives.
    PluginSession &open(Identity identity = Identity::runner) { return open_at(work(), identity, true); }

    PluginSession &open_at(const std::filesystem::path &project, Identity identity, bool opens)
    {
        const std::filesystem::path &home = identity == Identity::runner ? git.home() : empty_home_.path();
        home_.emplace("HOME", home.string());
        config_home_.emplace("XDG_CONFIG_HOME", (home / ".config").string());
        // The editor's own project folder is the work tree, even when the
        // plugin is pointed at something else.
        session_.emplace(SessionOptions{.editor = {.project_dir = work()}});
        const CallOutcome opened = session_->call("_initialize", project.string());
        EXPECT_EQ(opened.result, host::Value(opens)) << "_initialize on " << project;
        return *session_;
    }

    [[nodiscard]] PluginSession &session() { return *session_; }

    CallOutcome commit(const std::string &message) { return session_->call("_commit", message); }

    // main and topic grown apart from a common commit, without conflicts;
    // HEAD on main. Answers topic's commit.
    std::string build_branches() const
    {
        git.init(work());
        write("shared.txt", "base\n");
        git.commit_all(work(), "base");
        run({"checkout", "-q", "-b", "topic"});
        write("topic.txt", "topic\n");
        git.commit_all(work(), "on topic");
        run({"checkout", "-q", "main"});
        write("main.txt", "main\n");
        git.commit_all(work(), "on main");
        return git(work(), {"rev-parse", "topic"}).substr(0, 40);
    }

    // The same, with both sides changing shared.txt, and git's merge of topic
    // into main stopped on the conflict. Answers topic's commit.
    std::string build_conflicted_merge() const
    {
        git.init(work());
        write("shared.txt", "base\n");
        git.commit_all(work(), "base");
        run({"checkout", "-q", "-b", "topic"});
        write("shared.txt", "topic\n");
        git.commit_all(work(), "on topic");
        run({"checkout", "-q", "main"});
        write("shared.txt", "main\n");
        git.commit_all(work(), "on main");
        EXPECT_NE(git.try_run(work(), {"merge", "-q", "topic"}).exit_code, 0) << "the merge did not stop";
        return git(work(), {"rev-parse", "topic"}).substr(0, 40);
    }

    GitRunner git;

private:
    TempDir work_{"kelvo-commit"};
    TempDir empty_home_{"kelvo-empty-home"};
    std::optional<ScopedEnvironment> home_;
    std::optional<ScopedEnvironment> config_home_;
    std::optional<PluginSession> session_;
};

} // namespace kelvo::test
