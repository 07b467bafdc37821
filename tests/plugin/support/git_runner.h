#pragma once

#include "process.h"
#include "temp_dir.h"

#include <filesystem>
#include <string>
#include <vector>

namespace kelvo::test {

// Builds fixture repositories with the git command line in an environment of
// its own: a HOME folder with a known global configuration (identity
// "Kelvo Test <kelvo-test@example.invalid>", default branch "main"), no
// system configuration, no prompts, the C locale. Nothing of the machine's or
// the user's git configuration leaks into a fixture.
class GitRunner {
public:
    static constexpr const char *user_name = "Kelvo Test";
    static constexpr const char *user_email = "kelvo-test@example.invalid";

    GitRunner();

    // Runs `git -C <directory> <arguments...>` and answers its standard
    // output. A git that fails throws, with the command and git's standard
    // error in the text, which fails the test that asked for it.
    std::string operator()(const std::filesystem::path &directory, const std::vector<std::string> &arguments) const;

    // The same, for tests that expect git to fail: nothing is thrown.
    [[nodiscard]] ProcessResult try_run(const std::filesystem::path &directory,
                                        const std::vector<std::string> &arguments) const;

    // Commits made from now on carry this author and committer date (any form
    // git accepts, e.g. "2024-01-02T03:04:05+0100"); empty: the clock's.
    void set_date(std::string date) { date_ = std::move(date); }

    // The isolated HOME, whose .gitconfig holds the identity above. A test
    // that lets the plugin read global configuration points HOME here.
    [[nodiscard]] const std::filesystem::path &home() const noexcept { return home_.path(); }

    // The whole environment that git runs with.
    [[nodiscard]] std::vector<std::string> environment() const;

    // Shorthands for the most common fixture steps.
    void init(const std::filesystem::path &directory) const;
    void commit_all(const std::filesystem::path &directory, const std::string &message) const;

private:
    TempDir home_{"kelvo-git-home"};
    std::string date_;
};

} // namespace kelvo::test
