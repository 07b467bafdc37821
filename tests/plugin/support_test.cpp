// The plugin tests' own support: what every later test relies on.
#include "git_runner.h"
#include "scoped_environment.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

using kelvo::test::GitRunner;
using kelvo::test::TempDir;

TEST(TestSupport, TempDirIsFreshUnderTheSystemTemporaryDirectoryAndGoesAway)
{
    std::filesystem::path kept;
    {
        const TempDir first("kelvo-support");
        const TempDir second("kelvo-support");
        kept = first.path();
        EXPECT_NE(first.path(), second.path());
        // The parent is compared with the canonical temporary directory, so TempDir's path is
        // expected with symbolic links already resolved.
        EXPECT_EQ(first.path().parent_path(), std::filesystem::canonical(std::filesystem::temp_directory_path()));
        EXPECT_TRUE(std::filesystem::is_empty(first.path()));
        // The three-byte text holds an embedded NUL and goes into a folder that does not exist
        // yet, so the round trip checks both binary content and the creation of missing parents.
        kelvo::test::write_file(first / "nested/file.bin", std::string("a\0b", 3));
        EXPECT_EQ(kelvo::test::read_file(first / "nested/file.bin"), std::string("a\0b", 3));
    }
    // Only the path was kept; the folder itself must be gone once both TempDir objects have left
    // scope.
    EXPECT_FALSE(std::filesystem::exists(kept));
}

TEST(TestSupport, GitRunnerCommitsWithItsOwnIdentityAndDate)
{
    GitRunner git;
    git.set_date("2024-01-02T03:04:05+0100");
    const TempDir repository("kelvo-support");
    git.init(repository.path());
    kelvo::test::write_file(repository / "a.txt", "a\n");
    git.commit_all(repository.path(), "first");

    // The one date set before the commit shows up as both author and committer date, and %aI
    // prints its offset as +01:00.
    EXPECT_EQ(git(repository.path(), {"log", "--format=%an <%ae> %aI %cI %s"}),
              "Kelvo Test <kelvo-test@example.invalid> 2024-01-02T03:04:05+01:00 2024-01-02T03:04:05+01:00 first\n");
    EXPECT_EQ(git(repository.path(), {"branch", "--show-current"}), "main\n");
}

TEST(TestSupport, GitRunnerFailuresCarryGitsMessage)
{
    GitRunner git;
    const TempDir folder("kelvo-support");
    // try_run reports the exit code, while the call operator throws std::runtime_error whose text
    // holds git's message.
    EXPECT_NE(git.try_run(folder.path(), {"log"}).exit_code, 0);
    try {
        git(folder.path(), {"log"});
        ADD_FAILURE() << "git log outside a repository succeeded";
    } catch (const std::runtime_error &error) {
        EXPECT_NE(std::string(error.what()).find("not a git repository"), std::string::npos) << error.what();
    }
}

TEST(TestSupport, ScopedEnvironmentPutsBackWhatWasThere)
{
    ::setenv("KELVO_SUPPORT_PROBE", "before", 1);
    {
        const kelvo::test::ScopedEnvironment probe("KELVO_SUPPORT_PROBE", "during");
        const kelvo::test::ScopedEnvironment fresh("KELVO_SUPPORT_FRESH", "during");
        EXPECT_STREQ(std::getenv("KELVO_SUPPORT_PROBE"), "during");
        EXPECT_STREQ(std::getenv("KELVO_SUPPORT_FRESH"), "during");
    }
    EXPECT_STREQ(std::getenv("KELVO_SUPPORT_PROBE"), "before");
    // A variable that was absent before is removed again, not left set to an empty value.
    EXPECT_EQ(std::getenv("KELVO_SUPPORT_FRESH"), nullptr);
    ::unsetenv("KELVO_SUPPORT_PROBE");
}

} // namespace
