// Faults of the disk under the operations, driven through the host: a full
// file system, read-only files and folders, an index lock that another
// program holds, a damaged object. Each operation reports the fault, and the
// git command line then finds nothing lost: the index, the references and
// the working files as they were.
#include "git_runner.h"
#include "opened_repository.h"
#include "plugin_session.h"
#include "process.h"
#include "temp_dir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <ostream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using kelvo::host::OutputRecord;
using kelvo::host::OutputType;
using kelvo::host::Value;
using kelvo::test::CallOutcome;
using kelvo::test::GitRunner;
using kelvo::test::OpenedRepository;
using kelvo::test::ProcessOptions;
using kelvo::test::ProcessResult;
using kelvo::test::read_file;
using kelvo::test::run_process;
using kelvo::test::TempDir;
using kelvo::test::write_file;
using nlohmann::json;

// A repository with a commit, a second branch, an edited file, a staged one
// and an untracked one, so that every kind of loss would show.
void build_fixture(const GitRunner &git, const fs::path &work)
{
    git.init(work);
    write_file(work / "f.txt", "committed f\n");
    write_file(work / "s.txt", "committed s\n");
    git.commit_all(work, "first");
    git(work, {"branch", "other"});
    write_file(work / "f.txt", "edited f, not staged\n");
    write_file(work / "s.txt", "edited s, staged\n");
    git(work, {"add", "s.txt"});
    write_file(work / "u.txt", "untracked u\n");
}

// The fixture in a fresh folder of its own.
struct FixtureRepository {
    explicit FixtureRepository(const char *prefix) : folder(prefix) { build_fixture(git, work); }

    GitRunner git;
    TempDir folder;
    fs::path work = folder / "repository";
};

// What git sees, and the bytes of the working files.
std::string state_of(const GitRunner &git, const fs::path &work)
{
    std::string seen = git(work, {"status", "--porcelain=v2", "--branch", "--untracked-files=all"}) +
                       git(work, {"ls-files", "--stage"}) +
                       git(work, {"for-each-ref", "--format=%(refname) %(objectname)"});
    for (const fs::directory_entry &entry : fs::directory_iterator(work)) {
        if (entry.is_regular_file()) {
            seen += entry.path().filename().string() + ": " + read_file(entry.path());
        }
    }
    return seen;
}

// The one error of an outcome, or a failure of the test.
std::string only_error(const std::vector<OutputRecord> &output)
{
    EXPECT_EQ(output.size(), 1U) << testing::PrintToString(output);
    if (output.empty()) {
        return {};
    }
    EXPECT_EQ(output.front().type, OutputType::error);
    return output.front().text;
}

bool contains(const std::string &text, const std::string &part) { return text.find(part) != std::string::npos; }

// ---------------------------------------------------------------- a full file system

// A tmpfs of its own size, mounted for the test and unmounted at its end.
class SmallFileSystem {
public:
    SmallFileSystem(const fs::path &mount_point, const std::string &size) : mount_point_(mount_point)
    {
        fs::create_directories(mount_point_);
        const ProcessResult mounted =
            run_process({"mount", "-t", "tmpfs", "-o", "size=" + size, "kelvo-test", mount_point_.string()},
                        {.working_directory = {}, .environment = kelvo::test::current_environment(), .input = {}});
        mounted_ = mounted.exit_code == 0;
        failure_ = mounted.err;
    }
    ~SmallFileSystem()
    {
        if (mounted_) {
            (void)run_process({"umount", mount_point_.string()}, {.working_directory = {}, .environment = kelvo::test::current_environment(), .input = {}});
        }
    }
    SmallFileSystem(const SmallFileSystem &) = delete;
    SmallFileSystem &operator=(const SmallFileSystem &) = delete;

    [[nodiscard]] bool mounted() const noexcept { return mounted_; }
    [[nodiscard]] const std::string &failure() const noexcept { return failure_; }

private:
    fs::path mount_point_;
    bool mounted_ = false;
    std::string failure_;
};

// Bytes that no compression makes smaller.
std::string random_bytes(std::size_t size)
{
    std::mt19937 random(11);
    std::string bytes(size, '\0');
    for (char &byte : bytes) {
        byte = static_cast<char>(random() & 0xFF);
    }
    return bytes;
}

// A file larger than the room left: its object cannot be written. The error
// says why, and the index and the file stay as they were, with no lock and
// no half-written object left behind.
TEST(DiskFaults, FullFileSystemWhileStaging)
{
    if (geteuid() != 0) {
        GTEST_SKIP() << "mounting a small file system needs root; run the tests as root to cover a full disk";
    }
    GitRunner git;
    TempDir folder("kelvo-full-disk");
    SmallFileSystem disk(folder / "small", "1m");
    if (!disk.mounted()) {
        GTEST_SKIP() << "this machine cannot mount a tmpfs, so a full disk cannot be made: " << disk.failure();
    }
    const fs::path work = folder / "small" / "repository";
    build_fixture(git, work);
    const std::string big = random_bytes(600 * 1024);
    write_file(work / "big.bin", big);
    const std::string before = state_of(git, work);

    {
        OpenedRepository plugin(git, work, {.editor = {.project_dir = work}});
        ASSERT_EQ(plugin.initialized().result, Value(true));
        const CallOutcome outcome = plugin.session().call("_stage_file", "big.bin");
        EXPECT_TRUE(outcome.result.is_nil());
        const std::string error = only_error(outcome.output);
        EXPECT_TRUE(error.starts_with("GitPlugin: Could not add big.bin to index.")) << error;
        EXPECT_TRUE(contains(error, "No space left on device")) << error;
    }

    EXPECT_EQ(state_of(git, work), before);
    EXPECT_EQ(read_file(work / "big.bin"), big);
    EXPECT_FALSE(fs::exists(work / ".git" / "index.lock"));
    EXPECT_EQ(git.try_run(work, {"fsck", "--no-dangling"}).exit_code, 0);
    for (const fs::directory_entry &entry : fs::recursive_directory_iterator(work / ".git" / "objects")) {
        EXPECT_FALSE(entry.path().filename().string().starts_with("tmp_")) << "left behind: " << entry.path();
    }
}

// ---------------------------------------------------------------- read-only files and folders

// kelvo-host --jsonl on the plugin, with root's override of file permissions
// dropped, so that a read-only file or folder stops root as it stops anyone.
// The editor's own project folder (where _initialize puts its certificate
// file for a moment) is `editor_folder`, outside the read-only parts.
std::vector<json> run_host_without_permission_override(const GitRunner &git, const fs::path &editor_folder,
                                                       const std::vector<json> &calls, std::string &failure)
{
    std::vector<std::string> argv;
    if (geteuid() == 0) {
        argv = {"setpriv", "--bounding-set=-dac_override,-dac_read_search"};
    }
    for (const std::string &part :
         {kelvo::test::PluginSession::host_program_path().string(), std::string("--library"),
          kelvo::test::PluginSession::plugin_path().string(), std::string("--project"), editor_folder.string(),
          std::string("--jsonl")}) {
        argv.push_back(part);
    }
    std::string input;
    for (const json &call : calls) {
        input += call.dump() + "\n";
    }
    std::vector<std::string> environment = git.environment();
    const ProcessResult run =
        run_process(argv, ProcessOptions{.working_directory = editor_folder, .environment = environment, .input = input});
    failure = run.err;
    std::vector<json> answers;
    std::istringstream lines(run.out);
    for (std::string line; std::getline(lines, line);) {
        answers.push_back(json::parse(line));
    }
    return answers;
}

// Takes write permission away from paths for the test, and gives it back.
class ReadOnly {
public:
    explicit ReadOnly(std::vector<fs::path> paths) : paths_(std::move(paths))
    {
        for (const fs::path &path : paths_) {
            fs::permissions(path, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                            fs::perm_options::remove);
        }
    }
    ~ReadOnly()
    {
        for (const fs::path &path : paths_) {
            fs::permissions(path, fs::perms::owner_write, fs::perm_options::add);
        }
    }
    ReadOnly(const ReadOnly &) = delete;
    ReadOnly &operator=(const ReadOnly &) = delete;

private:
    std::vector<fs::path> paths_;
};

struct ReadOnlyCase {
    const char *name;
    // Relative to the working folder; "objects/*" stands for every folder
    // of the object store.
    std::vector<std::string> read_only;
    json call;
    json failure;
    const char *message;
    // A change of the fixture before the folders become read-only, or none.
    void (*prepare)(const GitRunner &git, const fs::path &work) = nullptr;

    friend void PrintTo(const ReadOnlyCase &test, std::ostream *out) { *out << test.name; }
};

std::vector<fs::path> expand(const fs::path &work, const std::vector<std::string> &relative)
{
    std::vector<fs::path> paths;
    for (const std::string &path : relative) {
        if (path == "objects/*") {
            paths.push_back(work / ".git" / "objects");
            for (const fs::directory_entry &entry : fs::directory_iterator(work / ".git" / "objects")) {
                paths.push_back(entry.path());
            }
        } else {
            paths.push_back(work / path);
        }
    }
    return paths;
}

// A clean tree, so that a checkout is not refused for the edits before it
// touches the disk, and a branch "other" with one file of its own.
void clean_tree_and_other_branch_ahead(const GitRunner &git, const fs::path &work)
{
    git(work, {"stash", "--include-untracked"});
    git(work, {"checkout", "-q", "other"});
    write_file(work / "o.txt", "only on other\n");
    git.commit_all(work, "other's own");
    git(work, {"checkout", "-q", "main"});
}

std::vector<ReadOnlyCase> read_only_cases()
{
    return {
        {"StagingIntoAReadOnlyObjectStore",
         {"objects/*"},
         {{"call", "_stage_file"}, {"args", {"u.txt"}}},
         nullptr,
         "GitPlugin: Could not add u.txt to index.",
         nullptr},
        {"CommittingInAReadOnlyRepositoryFolder",
         {".git"},
         {{"call", "_commit"}, {"args", {"message"}}},
         nullptr,
         "GitPlugin: Could not write index to disk.",
         nullptr},
        {"DiscardingInAReadOnlyWorkingFolder",
         {"f.txt", "."},
         {{"call", "_discard_file"}, {"args", {"f.txt"}}},
         nullptr,
         "GitPlugin: Could not checkout index.",
         nullptr},
        {"CheckingOutIntoAReadOnlyWorkingFolder",
         {"."},
         {{"call", "_checkout_branch"}, {"args", {"other"}}},
         false,
         "GitPlugin: ",
         clean_tree_and_other_branch_ahead},
    };
}

class ReadOnlyDisk : public testing::TestWithParam<ReadOnlyCase> {};

TEST_P(ReadOnlyDisk, TheFaultIsReportedAndNothingIsLost)
{
    const ReadOnlyCase &test = GetParam();
    const FixtureRepository fixture("kelvo-read-only");
    const GitRunner &git = fixture.git;
    const fs::path &work = fixture.work;
    if (test.prepare != nullptr) {
        test.prepare(git, work);
    }
    const std::string before = state_of(git, work);

    std::string failure;
    std::vector<json> answers;
    {
        const ReadOnly read_only(expand(work, test.read_only));
        answers = run_host_without_permission_override(
            git, fixture.folder.path(),
            {{{"call", "_initialize"}, {"args", {work.string()}}}, test.call, {{"call", "_shut_down"}, {"args", json::array()}}},
            failure);
    }
    ASSERT_EQ(answers.size(), 3U) << failure;
    EXPECT_EQ(answers[0]["result"], true) << answers[0].dump();
    const json &answer = answers[1];
    EXPECT_EQ(answer["result"], test.failure) << answer.dump();
    ASSERT_EQ(answer["output"].size(), 1U) << answer.dump();
    EXPECT_EQ(answer["output"][0]["type"], "error");
    const std::string error = answer["output"][0]["text"];
    EXPECT_TRUE(error.starts_with(test.message)) << error;
    EXPECT_TRUE(contains(error, "ermission denied")) << error;

    EXPECT_EQ(state_of(git, work), before);
    EXPECT_FALSE(fs::exists(work / ".git" / "index.lock"));
    EXPECT_EQ(git.try_run(work, {"fsck", "--no-dangling"}).exit_code, 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, ReadOnlyDisk, testing::ValuesIn(read_only_cases()),
                         [](const testing::TestParamInfo<ReadOnlyCase> &test) { return std::string(test.param.name); });

// ---------------------------------------------------------------- a lock another program holds

struct LockCase {
    const char *name;
    const char *operation;
    std::vector<Value> arguments;

    friend void PrintTo(const LockCase &test, std::ostream *out) { *out << test.name; }
};

class HeldIndexLock : public testing::TestWithParam<LockCase> {};

// The lock is the other program's: the operation reports it, leaves it where
// it is, and changes nothing; once it is gone the same call succeeds.
TEST_P(HeldIndexLock, IsReportedLeftInPlaceAndNothingChanges)
{
    const LockCase &test = GetParam();
    const FixtureRepository fixture("kelvo-index-lock");
    const GitRunner &git = fixture.git;
    const fs::path &work = fixture.work;
    const fs::path lock = work / ".git" / "index.lock";
    write_file(lock, "held by another program\n");
    const std::string before = state_of(git, work);

    OpenedRepository plugin(git, work, {.editor = {.project_dir = work}});
    ASSERT_EQ(plugin.initialized().result, Value(true));
    const CallOutcome refused = plugin.session().call_with(test.operation, test.arguments);
    const std::string error = only_error(refused.output);
    EXPECT_TRUE(contains(error, "the index is locked")) << error;
    EXPECT_EQ(read_file(lock), "held by another program\n");
    EXPECT_EQ(state_of(git, work), before);

    fs::remove(lock);
    const CallOutcome done = plugin.session().call_with(test.operation, test.arguments);
    EXPECT_EQ(done.output, std::vector<OutputRecord>{});
    EXPECT_NE(state_of(git, work), before);
}

INSTANTIATE_TEST_SUITE_P(Operations, HeldIndexLock,
                         testing::Values(LockCase{"Stage", "_stage_file", {Value::text("u.txt")}},
                                         LockCase{"Unstage", "_unstage_file", {Value::text("s.txt")}},
                                         LockCase{"Discard", "_discard_file", {Value::text("f.txt")}},
                                         LockCase{"Commit", "_commit", {Value::text("second")}}),
                         [](const testing::TestParamInfo<LockCase> &test) { return std::string(test.param.name); });

// ---------------------------------------------------------------- a damaged object

// The committed version of f.txt can no longer be read. Throwing away the
// edits of f.txt would need it: the discard is reported and the edits stay;
// the diff of the commit is reported rather than shown without the file.
TEST(DiskFaults, DamagedObjectIsReportedAndTheEditsStay)
{
    const FixtureRepository fixture("kelvo-damaged-object");
    const GitRunner &git = fixture.git;
    const fs::path &work = fixture.work;
    const std::string blob = git(work, {"rev-parse", "HEAD:f.txt"}).substr(0, 40);
    const fs::path object = work / ".git" / "objects" / blob.substr(0, 2) / blob.substr(2);
    fs::permissions(object, fs::perms::owner_write, fs::perm_options::add);
    write_file(object, "not a zlib stream");
    const std::string before = state_of(git, work);

    OpenedRepository plugin(git, work, {.editor = {.project_dir = work}});
    ASSERT_EQ(plugin.initialized().result, Value(true));

    const CallOutcome discarded = plugin.session().call("_discard_file", "f.txt");
    EXPECT_TRUE(only_error(discarded.output).starts_with("GitPlugin: Could not checkout index. Error -1: "));
    EXPECT_EQ(read_file(work / "f.txt"), "edited f, not staged\n");

    const CallOutcome diff = plugin.session().call("_get_diff", "HEAD", 0);
    EXPECT_EQ(diff.result.as<kelvo::host::Array>().size(), 0U);
    EXPECT_TRUE(only_error(diff.output).starts_with("GitPlugin: ")) << testing::PrintToString(diff.output);

    EXPECT_EQ(state_of(git, work), before);
}

} // namespace
