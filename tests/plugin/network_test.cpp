// _fetch and _push as the editor calls them, against remotes that the tests
// make and serve themselves: a folder path or file:// URL, and git daemon,
// HTTP(S) and sshd on 127.0.0.1. What the plugin did is read back with the git
// command line.
#include "network_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using kelvo::host::OutputRecord;
using kelvo::host::OutputType;
using kelvo::test::CallOutcome;
using kelvo::test::connect_advice;
using kelvo::test::error_texts;
using kelvo::test::located;
using kelvo::test::NetworkFixture;
using kelvo::test::printed_texts;
using kelvo::test::read_file;
using kelvo::test::texts_of;
using kelvo::test::Transport;
using Texts = std::vector<std::string>;

// Exact whole-string search, so a printed line that only contains `text` inside longer output does
// not count. Lines are matched in any order.
bool contains(const Texts &texts, const std::string &text)
{
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}

// The seven-character abbreviation used in the plugin's "[updated] old...new" lines. A shorter id
// comes back whole, because substr stops at the end.
std::string short_id(const std::string &id) { return id.substr(0, 7); }

// Each test gets a fresh NetworkFixture for one transport. The suite is instantiated at the end of
// the file with all six transports, so every fetch and push test runs once per transport.
class FetchPush : public testing::TestWithParam<Transport> {
protected:
    // A default member initializer, so the fixture and its served remote exist before the test
    // body runs.
    NetworkFixture fixture{GetParam()};
};

// ---------------------------------------------------------------- fetch

TEST_P(FetchPush, FetchMovesTheTrackingBranchWritesFetchHeadAndFramesItsOutput)
{
    // Taken before the seed moves the server, so this is still the tip the project has been
    // tracking.
    const std::string before = fixture.id_of(fixture.project(), "refs/remotes/origin/main");
    // The new commit exists only on the server; the project learns of it only through the plugin's
    // fetch.
    const std::string after = fixture.push_from_seed("a.txt", "second\n", "second");
    // Opened after the server change: the plugin is expected to find the new commit at call time,
    // not at open time.
    fixture.open_plugin();

    const CallOutcome outcome = fixture.session().call("_fetch", "origin");

    EXPECT_EQ(error_texts(outcome), Texts{});
    const Texts lines = printed_texts(outcome);
    // At least three lines: the start line, one or more reference lines and the end line.
    ASSERT_GE(lines.size(), 3U);
    EXPECT_EQ(lines.front(), "GitPlugin: Performing fetch from origin");
    EXPECT_EQ(lines.back(), "GitPlugin: Fetch ended");
    // With before "abc1234…" and after "def5678…", the expected line is "[updated]
    // abc1234...def5678 refs/remotes/origin/main".
    EXPECT_TRUE(contains(lines, "[updated] " + short_id(before) + "..." + short_id(after) + " refs/remotes/origin/main"))
        << testing::PrintToString(lines);

    EXPECT_EQ(fixture.id_of(fixture.project(), "refs/remotes/origin/main"), after);
    // FETCH_HEAD names the fetched tip, marked for merge: the branch the
    // project's main follows.
    const std::string fetch_head = read_file(fixture.project() / ".git" / "FETCH_HEAD");
    // rfind(x, 0) == 0 is a starts-with test. The line must begin with the tip id, an empty
    // not-for-merge column between the two tabs, and the branch text. The remote description after
    // "of " differs per transport, so it is not compared.
    EXPECT_EQ(fetch_head.rfind(after + "\t\tbranch 'main' of ", 0), 0U) << fetch_head;
    // The reflog of the tracking branch says who moved it.
    EXPECT_EQ(kelvo::test::trimmed(fixture.git()(fixture.project(),
                                                 {"reflog", "show", "-n1", "--format=%gs", "refs/remotes/origin/main"})),
              "fetch");
    // A fetch merges nothing: the local branch and the working tree stay.
    EXPECT_EQ(fixture.id_of(fixture.project(), "main"), before);
    // a.txt keeps the content from before the seed's push; the fetched commit's "second\n" must
    // not appear.
    EXPECT_EQ(read_file(fixture.project() / "a.txt"), "first\n");
}

TEST_P(FetchPush, FetchShowsANewBranchAndAgreesWithGitLsRemote)
{
    // Only branches: the clone's symbolic origin/HEAD is no branch of the server.
    fixture.git()(fixture.project(), {"remote", "set-head", "origin", "-d"});
    // The branch is made in the seed, so only the server and the seed know it.
    fixture.git()(fixture.seed(), {"checkout", "-q", "-b", "feature"});
    const std::string feature = fixture.push_from_seed("b.txt", "feature\n", "feature");
    // An explicit push of feature, so the server surely has the branch whatever push_from_seed
    // pushed.
    fixture.git()(fixture.seed(), {"push", "-q", "origin", "feature"});
    fixture.open_plugin();

    const CallOutcome outcome = fixture.session().call("_fetch", "origin");

    EXPECT_EQ(error_texts(outcome), Texts{});
    // "* [new]" marks a tracking branch the project did not have; only the new id is shown, since
    // there is no old one.
    EXPECT_TRUE(contains(printed_texts(outcome), "* [new] " + short_id(feature) + " refs/remotes/origin/feature"))
        << testing::PrintToString(printed_texts(outcome));
    // Every branch that git ls-remote lists has its tracking branch, at the
    // same id.
    std::string expected;
    // ls-remote reads the bare repository by its path, not through origin, so the expected listing
    // does not depend on the transport under test.
    std::istringstream listing(fixture.git()(fixture.project(), {"ls-remote", "--heads", fixture.bare().string()}));
    for (std::string line; std::getline(listing, line);) {
        // Each ls-remote line is "<id>\trefs/heads/<name>". A line without that prefix stops the
        // test, since the rewrite below would be meaningless.
        const std::string::size_type name = line.find("refs/heads/");
        ASSERT_NE(name, std::string::npos) << line;
        // Keeps the id and tab and swaps the 11-character "refs/heads/" for the tracking prefix.
        // "abc…\trefs/heads/feature" becomes "abc…\trefs/remotes/origin/feature\n". Both git
        // listings come in refname order, and the shared suffix keeps that order.
        expected += line.substr(0, name) + "refs/remotes/origin/" + line.substr(name + 11) + "\n";
    }
    const std::string tracking =
        fixture.git()(fixture.project(), {"for-each-ref", "--format=%(objectname)\t%(refname)", "refs/remotes/origin/"});
    // A whole-string comparison, so a missing, extra or stale tracking branch fails as surely as a
    // wrong id.
    EXPECT_EQ(tracking, expected);
    EXPECT_EQ(fixture.id_of(fixture.project(), "refs/remotes/origin/feature"), feature);
}

// The server has not moved since the clone, so no reference line is required; the call must still
// frame its output with both lines.
TEST_P(FetchPush, FetchWithNothingNewStillEnds)
{
    fixture.open_plugin();
    const CallOutcome outcome = fixture.session().call("_fetch", "origin");
    EXPECT_EQ(error_texts(outcome), Texts{});
    const Texts lines = printed_texts(outcome);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), "GitPlugin: Performing fetch from origin");
    EXPECT_EQ(lines.back(), "GitPlugin: Fetch ended");
    // FETCH_HEAD is written even when no reference moves.
    EXPECT_TRUE(std::filesystem::exists(fixture.project() / ".git" / "FETCH_HEAD"));
}

// ---------------------------------------------------------------- push

TEST_P(FetchPush, PushSendsTheCurrentBranchToTheSameName)
{
    fixture.open_plugin();
    // The commit is made after the plugin opened, on the project's checked-out main.
    const std::string local = fixture.commit_in_project("a.txt", "mine\n", "mine");

    // The third argument is the force flag, here not forced.
    const CallOutcome outcome = fixture.session().call("_push", "origin", false);

    EXPECT_EQ(error_texts(outcome), Texts{});
    const Texts lines = printed_texts(outcome);
    ASSERT_GE(lines.size(), 3U);
    EXPECT_EQ(lines.front(), "GitPlugin: Performing push to origin");
    EXPECT_EQ(lines.back(), "GitPlugin: Push ended");
    // Push lines name the server's reference and carry no ids.
    EXPECT_TRUE(contains(lines, "[updated] refs/heads/main")) << testing::PrintToString(lines);
    // The server's main now holds exactly the project's commit.
    EXPECT_EQ(fixture.server_id("main"), local);
    // libgit2 moves the project's tracking branch with the push.
    EXPECT_EQ(fixture.id_of(fixture.project(), "refs/remotes/origin/main"), local);
}

TEST_P(FetchPush, PushOfAnotherBranchGoesToItsOwnNameOnly)
{
    fixture.open_plugin();
    fixture.git()(fixture.project(), {"checkout", "-q", "-b", "topic"});
    // The commit goes onto topic, which is now the current branch.
    const std::string topic = fixture.commit_in_project("t.txt", "topic\n", "topic");
    const std::string main_before = fixture.server_id("main");

    const CallOutcome outcome = fixture.session().call("_push", "origin", false);

    EXPECT_EQ(error_texts(outcome), Texts{});
    EXPECT_EQ(fixture.server_id("topic"), topic);
    // main unchanged on the server proves that only the current branch was sent, and under its own
    // name.
    EXPECT_EQ(fixture.server_id("main"), main_before);
}

// The force byte as the editor sends it: any value but 0 is true.
struct ForceCase {
    const char *name;
    // Passed through session().to_value as a raw number, so values other than 0 and 1 reach the
    // plugin too.
    int force_byte;
    bool diverged;  // the server has a commit the project lacks
    bool accepted;  // the server's main ends at the project's commit

    // Lets gtest print the case by its name instead of dumping the struct's bytes.
    friend void PrintTo(const ForceCase &c, std::ostream *out) { *out << c.name; }
};

// Pairs a transport with a force case; the instantiation below yields six transports times six
// cases, 36 tests.
class PushForce : public testing::TestWithParam<std::tuple<Transport, ForceCase>> {
protected:
    NetworkFixture fixture{std::get<0>(GetParam())};
};

TEST_P(PushForce, OnlyAForcedPushOverwritesADivergedBranch)
{
    const ForceCase &c = std::get<1>(GetParam());
    fixture.open_plugin();
    // The seed pushes a commit the project never fetches, so the project's commit below sits on an
    // older base and is no fast-forward.
    if (c.diverged) {
        fixture.push_from_seed("a.txt", "theirs\n", "theirs");
    }
    // Read after any divergence, so a refused push must leave exactly this id.
    const std::string server_before = fixture.server_id("main");
    const std::string local = fixture.commit_in_project("a.txt", "mine\n", "mine");

    // The force value is built from the case's raw number rather than from a bool.
    const CallOutcome outcome = fixture.session().call("_push", "origin", fixture.session().to_value(c.force_byte));

    const Texts lines = printed_texts(outcome);
    // Fast-forwards pass whatever the force byte says; a diverged push passes only when the byte
    // is nonzero.
    if (c.accepted) {
        EXPECT_EQ(error_texts(outcome), Texts{});
        EXPECT_EQ(lines.back(), "GitPlugin: Push ended");
        EXPECT_EQ(fixture.server_id("main"), local);
    } else {
        // One exact error: libgit2's code and text, then the location suffix that located builds
        // for _push.
        EXPECT_EQ(error_texts(outcome),
                  Texts{"GitPlugin: Failed to push. Error -11: cannot push because a reference that you are trying to "
                        "update on the remote contains commits that are not present locally." +
                        located("_push", 546)});
        // A failed push prints no end line, so the end line alone tells success from failure.
        EXPECT_FALSE(contains(lines, "GitPlugin: Push ended"));
        EXPECT_EQ(fixture.server_id("main"), server_before);
    }
}

// Tests are named by name_of for the transport, an underscore, and the case's name.
INSTANTIATE_TEST_SUITE_P(
    Transports, PushForce,
    testing::Combine(testing::Values(Transport::local_path, Transport::file_url, Transport::git_daemon, Transport::smart_http,
                                     Transport::https, Transport::ssh),
                     testing::Values(ForceCase{"plain_fast_forward", 0, false, true},
                                     ForceCase{"forced_fast_forward", 1, false, true},
                                     ForceCase{"plain_diverged_is_refused", 0, true, false},
                                     ForceCase{"forced_diverged", 1, true, true},
                                     ForceCase{"force_byte_2_is_forced", 2, true, true},
                                     ForceCase{"force_byte_255_is_forced", 255, true, true})),
    [](const testing::TestParamInfo<std::tuple<Transport, ForceCase>> &case_info) {
        // Builds the name from both tuple members; gtest requires it to be unique and alphanumeric
        // or underscore.
        return std::string(kelvo::test::name_of(std::get<0>(case_info.param))) + "_" +
               std::get<1>(case_info.param).name;
    });

TEST_P(FetchPush, PushWithoutCommitsConnectsThenFailsWithoutAnEndLine)
{
    // A fresh repository whose HEAD is unborn, with the served remote.
    const std::filesystem::path &empty = fixture.empty_project();
    // After init, HEAD names a branch with no commit yet, so there is nothing to push.
    fixture.git().init(empty);
    // url_of gives the served repository's URL for this fixture's transport, so the push still has
    // to connect.
    fixture.git()(empty, {"remote", "add", "origin", fixture.url_of("origin.git")});
    const std::string server_before = fixture.server_id("main");
    // The plugin opens on the empty repository instead of the project.
    fixture.open_plugin(empty);

    // Forced, so a refusal cannot come from the fast-forward rule.
    const CallOutcome outcome = fixture.session().call("_push", "origin", true);

    // Only the start line: the failure comes before any reference line and before the end line.
    EXPECT_EQ(printed_texts(outcome), Texts{"GitPlugin: Performing push to origin"});
    const Texts errors = error_texts(outcome);
    ASSERT_FALSE(errors.empty());
    // Any error code is accepted; only the prefix and the _push location suffix below are fixed.
    EXPECT_EQ(errors.back().rfind("GitPlugin: Failed to push. Error ", 0), 0U) << errors.back();
    EXPECT_TRUE(errors.back().ends_with(located("_push", 546))) << errors.back();
    // The server's main must not move, not even to some other commit.
    EXPECT_EQ(fixture.server_id("main"), server_before);
}

// ---------------------------------------------------------------- push progress

// One "Writing Objects" line, read back into its numbers.
struct WritingLine {
    // All four fields start at zero and are filled in regex group order.
    unsigned long long percent = 0;
    unsigned long long current = 0;
    unsigned long long total = 0;
    unsigned long long bytes = 0;
};

// Collects only the lines that are wholly a "Writing Objects" report, in output order; every other
// printed line is skipped.
std::vector<WritingLine> writing_lines(const Texts &lines)
{
    // Compiled once for all calls. "Writing Objects: 66% (4/6, 412 bytes done.)" gives percent 66,
    // current 4, total 6, bytes 412.
    static const std::regex form(R"(Writing Objects: (\d+)% \((\d+)/(\d+), (\d+) bytes done\.\))");
    std::vector<WritingLine> found;
    for (const std::string &line : lines) {
        std::smatch numbers;
        // regex_match, unlike regex_search, needs the whole line to fit, so prefixed or suffixed
        // text is not read.
        if (std::regex_match(line, numbers, form)) {
            // The groups hold digits only, so stoull cannot meet a bad format; it throws
            // out_of_range for a number beyond unsigned long long.
            found.push_back({std::stoull(numbers[1]), std::stoull(numbers[2]), std::stoull(numbers[3]),
                             std::stoull(numbers[4])});
        }
    }
    return found;
}

// The set of pack files in a bare repository, compared before and after a push to find the pack
// the push wrote.
std::set<std::filesystem::path> packs_in(const std::filesystem::path &bare)
{
    std::set<std::filesystem::path> packs;
    // directory_iterator throws if objects/pack is missing, so the bare repository must have that
    // folder.
    for (const auto &entry : std::filesystem::directory_iterator(bare / "objects" / "pack")) {
        // extension() keeps the dot, and the .idx and other files beside each pack are left out.
        if (entry.path().extension() == ".pack") {
            packs.insert(entry.path());
        }
    }
    return packs;
}

// Over a folder path or a file:// URL libgit2 writes the pack into the remote
// itself, and its pack writer's progress reaches the user as "Writing
// Objects" lines: their counts must be the pack's own.
class PushProgress : public testing::TestWithParam<bool> {
protected:
    NetworkFixture fixture{Transport::local_path};
};

TEST_P(PushProgress, WritingObjectsCountsEveryObjectAndEveryByteOfThePack)
{
    if (GetParam()) {
        // Points origin at the same bare repository, so only the spelling of the remote changes.
        fixture.git()(fixture.project(), {"remote", "set-url", "origin", kelvo::test::file_url(fixture.bare())});
    }
    fixture.open_plugin();
    // The server's main before the two commits, as the base of the object count.
    const std::string server_before = fixture.server_id("main");
    fixture.commit_in_project("b.txt", "one\n", "one");
    fixture.commit_in_project("c.txt", "two\n", "two");
    // Counts commits, trees and blobs reachable from HEAD but not from the server's tip. Two
    // commits that each add one top-level file give two commits, two root trees and two blobs:
    // six.
    const std::string sent =
        fixture.git()(fixture.project(), {"rev-list", "--objects", "--count", server_before + "..HEAD"});
    // stoull stops at the trailing newline that git prints.
    const unsigned long long objects = std::stoull(sent);
    const std::set<std::filesystem::path> packs_before = packs_in(fixture.bare());

    const CallOutcome outcome = fixture.session().call("_push", "origin", false);

    EXPECT_EQ(error_texts(outcome), Texts{});
    // Removing the packs that existed before leaves only the packs this push created.
    std::set<std::filesystem::path> new_packs = packs_in(fixture.bare());
    for (const std::filesystem::path &pack : packs_before) {
        new_packs.erase(pack);
    }
    // Exactly one pack, so its size is the one the byte counts must reach.
    ASSERT_EQ(new_packs.size(), 1U);
    const unsigned long long pack_size = std::filesystem::file_size(*new_packs.begin());

    const std::vector<WritingLine> lines = writing_lines(printed_texts(outcome));
    ASSERT_GE(lines.size(), 2U) << testing::PrintToString(printed_texts(outcome));
    for (std::size_t i = 0; i < lines.size(); ++i) {
        SCOPED_TRACE("line " + std::to_string(i));
        const WritingLine &line = lines[i];
        // Every report carries the same total, the object count git computed.
        EXPECT_EQ(line.total, objects);
        EXPECT_LE(line.current, line.total);
        // Integer division, as the percent is expected to be computed: 4 of 6 objects gives 400 /
        // 6 = 66.
        EXPECT_EQ(line.percent, line.current * 100 / line.total);
        EXPECT_LE(line.bytes, pack_size);
        if (i > 0) {
            // Counts and bytes never go backwards from one report to the next.
            EXPECT_GE(line.current, lines[i - 1].current);
            EXPECT_GE(line.bytes, lines[i - 1].bytes);
        }
    }
    // The first line comes before any object is written, the last after the
    // whole pack.
    EXPECT_EQ(lines.front().current, 0U);
    // Strictly less: bytes must grow between the first report and the last.
    EXPECT_LT(lines.front().bytes, lines.back().bytes);
    EXPECT_EQ(lines.back().current, objects);
    EXPECT_EQ(lines.back().bytes, pack_size);
    // The server now holds the project's HEAD.
    EXPECT_EQ(fixture.server_id("main"), fixture.id_of(fixture.project(), "HEAD"));
}

// The bool becomes the test name: file_url for true, folder_path for false.
INSTANTIATE_TEST_SUITE_P(Remotes, PushProgress, testing::Bool(),
                         [](const testing::TestParamInfo<bool> &case_info) {
                             return std::string(case_info.param ? "file_url" : "folder_path");
                         });

// ---------------------------------------------------------------- failures

struct MissingRemoteCase {
    // `name` is the test name; `operation` picks which plugin call is made.
    const char *name;
    const char *operation;
    const char *remote;
    // `start_line` and `expected_error` are compared whole, as the only printed line and the only
    // error.
    const char *start_line;
    const char *expected_error;
};

class MissingRemote : public testing::TestWithParam<MissingRemoteCase> {
protected:
    NetworkFixture fixture{Transport::local_path};
};

TEST_P(MissingRemote, FailsTheLookupWithTheQuotedName)
{
    const MissingRemoteCase &c = GetParam();
    fixture.open_plugin();
    const std::string main_before = fixture.server_id("main");

    // Compared as std::string, since two const char* would compare as pointers; a push goes out
    // unforced.
    const CallOutcome outcome = std::string(c.operation) == "_fetch"
                                    ? fixture.session().call("_fetch", c.remote)
                                    : fixture.session().call("_push", c.remote, false);

    // The lookup fails right after the start line, so nothing else is printed.
    EXPECT_EQ(printed_texts(outcome), Texts{c.start_line});
    EXPECT_EQ(error_texts(outcome), Texts{c.expected_error});
    // A failed lookup leaves the server's main where it was.
    EXPECT_EQ(fixture.server_id("main"), main_before);
}

// An unknown name and an empty name give different libgit2 codes and texts. Both cases of one
// operation share the same location suffix.
INSTANTIATE_TEST_SUITE_P(
    Names, MissingRemote,
    testing::Values(
        MissingRemoteCase{"fetch_unknown", "_fetch", "upstream", "GitPlugin: Performing fetch from upstream",
                          "GitPlugin: Could not lookup remote \"upstream\". Error -3: remote 'upstream' does not exist "
                          "in kelvo-git-plugin/src/git_plugin:_fetch#L403"},
        MissingRemoteCase{"fetch_empty", "_fetch", "", "GitPlugin: Performing fetch from ",
                          "GitPlugin: Could not lookup remote \"\". Error -12: '' is not a valid remote name. in "
                          "kelvo-git-plugin/src/git_plugin:_fetch#L403"},
        MissingRemoteCase{"push_unknown", "_push", "upstream", "GitPlugin: Performing push to upstream",
                          "GitPlugin: Could not lookup remote \"upstream\". Error -3: remote 'upstream' does not exist "
                          "in kelvo-git-plugin/src/git_plugin:_push#L524"},
        MissingRemoteCase{"push_empty", "_push", "", "GitPlugin: Performing push to ",
                          "GitPlugin: Could not lookup remote \"\". Error -12: '' is not a valid remote name. in "
                          "kelvo-git-plugin/src/git_plugin:_push#L524"}),
    [](const testing::TestParamInfo<MissingRemoteCase> &case_info) { return std::string(case_info.param.name); });

struct UnreachableCase {
    // `scheme` builds the unreachable URL, and `line` is handed to located for the expected
    // location suffix.
    const char *name;
    const char *operation;
    const char *scheme;
    const char *start_line;
    int line;
};

class Unreachable : public testing::TestWithParam<UnreachableCase> {
protected:
    NetworkFixture fixture{Transport::local_path};
};

TEST_P(Unreachable, AFailedConnectionPrintsOnlyTheStartLineAndTheConnectionError)
{
    const UnreachableCase &c = GetParam();
    // A port that nothing listens on.
    const std::string url =
        std::string(c.scheme) + "://127.0.0.1:" + std::to_string(kelvo::test::free_loopback_port()) + "/origin.git";
    // Only the project's origin is rewritten; the served repository stays as set up.
    fixture.git()(fixture.project(), {"remote", "set-url", "origin", url});
    fixture.open_plugin();

    const CallOutcome outcome = std::string(c.operation) == "_fetch"
                                    ? fixture.session().call("_fetch", "origin")
                                    : fixture.session().call("_push", "origin", true);

    EXPECT_EQ(printed_texts(outcome), Texts{c.start_line});
    const Texts errors = error_texts(outcome);
    ASSERT_EQ(errors.size(), 1U);
    // Everything up to libgit2's "failed to connect" text is fixed: connect_advice sits between
    // the remote's name and the error code.
    const std::string head =
        "GitPlugin: Could not connect to remote \"origin" + connect_advice + " Error -1: failed to connect to 127.0.0.1: ";
    // What follows the fixed prefix is judged by is_refused_connection_report together with the
    // expected location suffix.
    EXPECT_TRUE(kelvo::test::is_refused_connection_report(errors[0], head, located(c.operation, c.line)));
}

INSTANTIATE_TEST_SUITE_P(
    Operations, Unreachable,
    // Not push over git://: libgit2 1.9 leaks its stream when that connection
    // fails, which the sanitizer build would report against these tests.
    testing::Values(UnreachableCase{"fetch_git", "_fetch", "git", "GitPlugin: Performing fetch from origin", 414},
                    UnreachableCase{"fetch_http", "_fetch", "http", "GitPlugin: Performing fetch from origin", 414},
                    UnreachableCase{"push_http", "_push", "http", "GitPlugin: Performing push to origin", 536},
                    UnreachableCase{"push_ssh", "_push", "ssh", "GitPlugin: Performing push to origin", 536}),
    [](const testing::TestParamInfo<UnreachableCase> &case_info) { return std::string(case_info.param.name); });

// ---------------------------------------------------------------- a refusing server

// Only a server runs hooks: libgit2's local transport writes the references
// itself, and README.md says that a push to a folder runs no hooks.
class RefusingServer : public testing::TestWithParam<Transport> {
protected:
    // Built from the transport parameter; only the four served transports are instantiated below.
    NetworkFixture fixture{GetParam()};
};

TEST_P(RefusingServer, ARejectedReferenceIsAnErrorThatNamesItAndThePushDoesNotEnd)
{
    // Set up before the plugin opens, so every push in the test meets the refusing server.
    fixture.refuse_pushes();
    fixture.open_plugin();
    const std::string server_before = fixture.server_id("main");
    // The project's tracking branch before the push, to show that a refused push does not move it.
    const std::string tracking_before = fixture.id_of(fixture.project(), "refs/remotes/origin/main");
    fixture.commit_in_project("a.txt", "mine\n", "mine");

    const CallOutcome outcome = fixture.session().call("_push", "origin", false);

    // A refused reference yields exactly one error, naming the reference and the server's reason,
    // with no location suffix.
    EXPECT_EQ(error_texts(outcome),
              Texts{"GitPlugin: The remote refused to update refs/heads/main: pre-receive hook declined"});
    const Texts lines = printed_texts(outcome);
    // At least two lines: the start line and the rejection line below.
    ASSERT_GE(lines.size(), 2U);
    EXPECT_EQ(lines.front(), "GitPlugin: Performing push to origin");
    EXPECT_FALSE(contains(lines, "GitPlugin: Push ended")) << testing::PrintToString(lines);
    // The rejection also appears among the printed lines, with the server's reason appended.
    EXPECT_TRUE(contains(lines, "[rejected] refs/heads/main pre-receive hook declined"))
        << testing::PrintToString(lines);
    // The hook's own words come back on the side band.
    EXPECT_TRUE(contains(lines, "remote: pushes are closed")) << testing::PrintToString(lines);
    // Neither side moved, and the server holds no half-written reference.
    EXPECT_EQ(fixture.server_id("main"), server_before);
    EXPECT_EQ(fixture.id_of(fixture.project(), "refs/remotes/origin/main"), tracking_before);
    // fsck on the bare repository checks the server's objects after the refusal.
    fixture.git()(fixture.bare(), {"fsck", "--no-progress"});
}

INSTANTIATE_TEST_SUITE_P(Servers, RefusingServer,
                         testing::Values(Transport::git_daemon, Transport::smart_http, Transport::https,
                                         Transport::ssh),
                         [](const testing::TestParamInfo<Transport> &case_info) {
                             return std::string(kelvo::test::name_of(case_info.param));
                         });

// ---------------------------------------------------------------- credentials over HTTP

bool shows_anywhere(const CallOutcome &outcome, const std::string &text)
{
    return std::any_of(outcome.output.begin(), outcome.output.end(),
                       [&text](const OutputRecord &record) { return record.text.find(text) != std::string::npos; });
}

class HttpCredentials : public testing::Test {
protected:
    // Plain HTTP only, so the account the fixture stores is what the server checks.
    NetworkFixture fixture{Transport::smart_http};
};

TEST_F(HttpCredentials, TheStoredAccountOpensTheServerAndStaysOutOfTheOutput)
{
    // The server moves ahead first, so the fetch has something to bring and the push needs a new
    // base.
    const std::string theirs = fixture.push_from_seed("a.txt", "second\n", "second");
    fixture.open_plugin();

    const CallOutcome fetch = fixture.session().call("_fetch", "origin");
    // A commit on top of what the fetch brought, so that the push is a
    // fast-forward for the server.
    fixture.git()(fixture.project(), {"merge", "-q", "--ff-only", "origin/main"});
    fixture.commit_in_project("b.txt", "mine\n", "mine");
    const CallOutcome push = fixture.session().call("_push", "origin", false);

    EXPECT_EQ(error_texts(fetch), Texts{});
    EXPECT_EQ(error_texts(push), Texts{});
    // Tracking branch, server and HEAD all agree only if the fetch and then the push both went
    // through with the stored account.
    EXPECT_EQ(fixture.id_of(fixture.project(), "refs/remotes/origin/main"), fixture.server_id("main"));
    EXPECT_EQ(fixture.server_id("main"), fixture.id_of(fixture.project(), "HEAD"));
    // The parent of HEAD is the seed's commit, which shows the push built on the fetch.
    EXPECT_EQ(fixture.id_of(fixture.project(), "HEAD~1"), theirs);
    // The stored password must appear in no record, printed or error, of either call.
    EXPECT_FALSE(shows_anywhere(fetch, NetworkFixture::http_password));
    EXPECT_FALSE(shows_anywhere(push, NetworkFixture::http_password));
}

struct RefusedCase {
    // `line` is handed to located for the expected location suffix of the operation.
    const char *name;
    const char *operation;
    int line;
};

// How often a server's log says the same thing.
int occurrences(const std::string &log, const std::string &entry)
{
    int count = 0;
    for (std::string::size_type at = log.find(entry); at != std::string::npos; at = log.find(entry, at + 1)) {
        ++count;
    }
    return count;
}

// The logins that lighttpd refused, as its error log counts them.
int refused_logins(const kelvo::test::HttpGitServer &server)
{
    return occurrences(server.error_log(), "password doesn't match for ");
}

class RefusedCredentials : public testing::TestWithParam<RefusedCase> {
protected:
    NetworkFixture fixture{Transport::smart_http};
};

TEST_P(RefusedCredentials, AWrongPasswordIsSentOnceAndFailsTheConnectionWithTheAdvice)
{
    const RefusedCase &c = GetParam();
    const std::string wrong_password = "not-the-Passw0rd";
    // Set on the fixture before open_plugin, so this is the password the plugin is given.
    fixture.credentials.password = wrong_password;
    fixture.open_plugin();
    const std::string main_before = fixture.server_id("main");

    // A push goes out forced, so only the login can make it fail.
    const CallOutcome outcome = std::string(c.operation) == "_fetch"
                                    ? fixture.session().call("_fetch", "origin")
                                    : fixture.session().call("_push", "origin", true);

    // The expected start line depends on the operation.
    const std::string start = std::string(c.operation) == "_fetch" ? "GitPlugin: Performing fetch from origin"
                                                                   : "GitPlugin: Performing push to origin";
    EXPECT_EQ(printed_texts(outcome), Texts{start});
    // Error -7 says which credential was refused and that it is not offered again, followed by the
    // operation's location.
    EXPECT_EQ(error_texts(outcome),
              Texts{"GitPlugin: Could not connect to remote \"origin" + connect_advice +
                    " Error -7: the remote refused the credentials: the user name and password; they are not offered "
                    "again" +
                    located(c.operation, c.line)});
    // The wrong password appears in no output record either.
    EXPECT_FALSE(shows_anywhere(outcome, wrong_password));
    // The server saw the wrong password once, not once per replay.
    EXPECT_EQ(refused_logins(*fixture.http_server()), 1) << fixture.http_server()->error_log();
    // A refused login leaves the server's main unchanged.
    EXPECT_EQ(fixture.server_id("main"), main_before);
}

INSTANTIATE_TEST_SUITE_P(Operations, RefusedCredentials,
                         testing::Values(RefusedCase{"fetch", "_fetch", 414}, RefusedCase{"push", "_push", 536}),
                         [](const testing::TestParamInfo<RefusedCase> &case_info) {
                             return std::string(case_info.param.name);
                         });

TEST_F(HttpCredentials, AUserNameInTheUrlWinsOverTheStoredOne)
{
    const std::string url = fixture.url_of("origin.git");
    const std::string with_user = "http://" + std::string(NetworkFixture::http_user) + "@" + url.substr(7);
    fixture.git()(fixture.project(), {"remote", "set-url", "origin", with_user});
    // The stored user is wrong, so the fetch can only succeed if the user named in the URL is the
    // one sent.
    fixture.credentials.username = "someone-else";
    const std::string theirs = fixture.push_from_seed("a.txt", "second\n", "second");
    fixture.open_plugin();

    const CallOutcome outcome = fixture.session().call("_fetch", "origin");

    EXPECT_EQ(error_texts(outcome), Texts{});
    // The fetched tip reached the tracking branch, so the login went through.
    EXPECT_EQ(fixture.id_of(fixture.project(), "refs/remotes/origin/main"), theirs);
}

// ---------------------------------------------------------------- HTTPS trust

class HttpsTrust : public testing::Test {
protected:
    NetworkFixture fixture{Transport::https};
};

TEST_F(HttpsTrust, AServerThatNoSystemCertificateVouchesForIsRefused)
{
    // Cleared before open_plugin, so the plugin is not told to trust the authority that signed the
    // test server's certificate.
    fixture.trust_test_authority = false;
    fixture.open_plugin();

    const CallOutcome outcome = fixture.session().call("_fetch", "origin");

    EXPECT_EQ(printed_texts(outcome), Texts{"GitPlugin: Performing fetch from origin"});
    const Texts errors = error_texts(outcome);
    ASSERT_EQ(errors.size(), 1U);
    // Only the code -17 and what precedes it are fixed; the rest of libgit2's text is not
    // compared.
    EXPECT_EQ(errors.front().rfind("GitPlugin: Could not connect to remote \"origin" + connect_advice + " Error -17: ",
                                   0),
              0U)
        << errors.front();
    // The error carries the _fetch location suffix.
    EXPECT_TRUE(errors.front().ends_with(located("_fetch", 414))) << errors.front();
}

// ---------------------------------------------------------------- SSH keys

struct SshRefusalCase {
    const char *name;
    // Called with the fixture before open_plugin, so each case changes the credentials or the
    // client's files before the plugin reads them.
    void (*spoil)(NetworkFixture &fixture); // what goes wrong before the plugin opens
    // What follows " Error ": the code and the start of libgit2's text.
    const char *expected_libgit2_text;
    // How often the key reaches the server.
    int offers_of_the_key;
};

class SshRefusal : public testing::TestWithParam<SshRefusalCase> {
protected:
    NetworkFixture fixture{Transport::ssh};
};

TEST_P(SshRefusal, FailsTheConnectionAndKeepsThePassphraseOutOfTheOutput)
{
    const SshRefusalCase &c = GetParam();
    // The spoiler runs first, so the passphrase read next is the one the case left, possibly
    // empty.
    c.spoil(fixture);
    const std::string passphrase = fixture.credentials.ssh_passphrase;
    fixture.open_plugin();

    const CallOutcome outcome = fixture.session().call("_fetch", "origin");

    EXPECT_EQ(printed_texts(outcome), Texts{"GitPlugin: Performing fetch from origin"});
    const Texts errors = error_texts(outcome);
    ASSERT_EQ(errors.size(), 1U);
    EXPECT_TRUE(errors.front().starts_with("GitPlugin: Could not connect to remote \"origin" + connect_advice +
                                           " Error " + c.expected_libgit2_text))
        << errors.front();
    EXPECT_TRUE(errors.front().ends_with(located("_fetch", 414))) << errors.front();
    // An empty passphrase is skipped, because std::string::find of "" matches at position 0 of
    // every record.
    if (!passphrase.empty()) {
        EXPECT_FALSE(shows_anywhere(outcome, passphrase));
    }
    // sshd logs each offer of a key ("Postponed publickey for ..." while it
    // waits for the signature, "Failed ..." or "Accepted ..." after it).
    EXPECT_EQ(occurrences(fixture.ssh_server()->server().log(), " publickey for "), c.offers_of_the_key)
        << fixture.ssh_server()->server().log();
}

INSTANTIATE_TEST_SUITE_P(
    Causes, SshRefusal,
    testing::Values(
        SshRefusalCase{"wrong_passphrase",
                       [](NetworkFixture &fixture) { fixture.credentials.ssh_passphrase = "not the passphrase"; },
                       "-7: the remote refused the credentials: the SSH key, or its passphrase did not decrypt it; "
                       "it is not offered again",
                       1},
        // The server takes keys only, and no key is stored: the credentials
        // callback has nothing to offer. libgit2 records no text of its own
        // for the callback's answer, so the check shows whatever libgit2 last
        // recorded on this thread; only the code is certain.
        SshRefusalCase{"no_key_stored",
                       [](NetworkFixture &fixture) {
                           // All three paths and the passphrase are cleared, so the plugin has no
                           // key to present and sshd logs no offer.
                           fixture.credentials.ssh_public_key_path = "";
                           fixture.credentials.ssh_private_key_path = "";
                           fixture.credentials.ssh_passphrase = "";
                       },
                       "-7: ", 0},
        SshRefusalCase{"unknown_host",
                       [](NetworkFixture &fixture) {
                           // Removes known_hosts from the home the git helper uses, so the
                           // server's host key is unknown; the connection fails with -17 and the
                           // key is never offered.
                           std::filesystem::remove(fixture.git().home() / ".ssh" / "known_hosts");
                       },
                       "-17: invalid or unknown remote ssh hostkey", 0}),
    [](const testing::TestParamInfo<SshRefusalCase> &case_info) { return std::string(case_info.param.name); });

// Names each FetchPush test after its transport via name_of; this instantiation covers all six
// transports.
INSTANTIATE_TEST_SUITE_P(Transports, FetchPush,
                         testing::Values(Transport::local_path, Transport::file_url, Transport::git_daemon, Transport::smart_http,
                                         Transport::https, Transport::ssh),
                         [](const testing::TestParamInfo<Transport> &case_info) {
                             return std::string(kelvo::test::name_of(case_info.param));
                         });

} // namespace
