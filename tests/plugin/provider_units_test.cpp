// The provider's inner pieces that the editor cannot reach by name:
// check_git_result, Utf8Buffer, the mbed TLS hooks and the entropy function.
// They are compiled into this test from the plugin's own sources and run
// against the stand-in editor in this process, with the binding library
// initialized through the editor's lookup function as the plugin's is.
#include "editor_in_process.h"
#include "git_plugin.h"
#include "plugin_session.h"
#include "std_mbedtls_platform.h"
#include "utf8_buffer.h"

#include <gtest/gtest.h>

#include <git2.h>
#include <git2/sys/errors.h>
#include <mbedtls/threading.h>

#include <array>
#include <atomic>
#include <thread>

namespace {

using kelvo::host::OutputRecord;
using kelvo::test::pushed_error;

// AddGlobalTestEnvironment takes ownership of the environment and hands the same pointer back. The
// cast recovers the derived type, so every test here can reach the in-process editor and its
// project folder. Because it is registered at namespace scope, the environment exists before any
// test runs.
kelvo::test::EditorInProcess *const in_process =
    static_cast<kelvo::test::EditorInProcess *>(testing::AddGlobalTestEnvironment(new kelvo::test::EditorInProcess));

// Drains the editor's collected output. Tests call it once before acting, to throw away earlier
// records, and again afterwards, so that only the records of the checked call are compared.
std::vector<OutputRecord> take_output() { return in_process->editor().take_output(); }

// ---------------------------------------------------------------- check_git_result

struct CheckCase {
    // Becomes the test-name suffix through the instantiation's name generator, so it must hold
    // only letters, digits and underscores.
    const char *name;
    // Leaves libgit2's last error of this thread as the case needs it.
    void (*prepare)();
    // Passed to the check as libgit2's return code. Zero counts as success even when codes to
    // ignore are given.
    std::int32_t code;
    // Codes that the check treats as success without reporting anything. A code that equals none
    // of them and is not zero is reported.
    std::initializer_list<std::int32_t> ignored;
    const char *message;
    bool failed;
    const char *expected_text; // nullptr: nothing is reported

    // Makes gtest print only the case name in failure messages, not the raw field values.
    friend void PrintTo(const CheckCase &check, std::ostream *out) { *out << check.name; }
};

// Sets this thread's libgit2 last error, so the report carries "the recorded failure" after "Error
// <code>: ".
void record_failure() { git_error_set_str(GIT_ERROR_INVALID, "the recorded failure"); }
// Clears the thread's last error, so the report reads "no error" in place of a libgit2 text.
void record_nothing() { git_error_clear(); }

class CheckGitResult : public testing::TestWithParam<CheckCase> {
protected:
    // The mbed TLS platform must be set up before git_libgit2_init, which returns how many
    // initializations are active; one or more means success.
    void SetUp() override
    {
        // libgit2's TLS back end needs mbed TLS's locks and entropy, as in the plugin.
        ASSERT_EQ(setup_mbedtls_platform(), 0);
        ASSERT_GE(git_libgit2_init(), 1) << git_error_last()->message;
    }
    // Runs in the reverse order of SetUp: libgit2 shuts down before the mbed TLS hooks' global
    // mutexes are freed.
    void TearDown() override
    {
        git_libgit2_shutdown();
        teardown_mbedtls_platform();
    }
};

// The message as the call site's literal and as an editor string made from
// the caller's input: both report the same.
TEST_P(CheckGitResult, ReportsExactlyTheFailuresThatAreNotIgnored)
{
    // Runs each case twice, once with the message as a literal and once as an editor string, and
    // expects both passes to give the same result and the same report.
    const CheckCase &check = GetParam();
    for (const bool message_as_string : {false, true}) {
        SCOPED_TRACE(message_as_string ? "message as an editor string" : "message as a literal");
        // The case's error state is set again before each pass, and earlier output is discarded.
        check.prepare();
        take_output();

        const bool failed =
            message_as_string
                ? GitPlugin::check_git_result(check.code, "_commit", GitPlugin::source_file, 103,
                                              kelvo::String::utf8(check.message), check.ignored)
                : GitPlugin::check_git_result(check.code, "_commit", GitPlugin::source_file, 103, check.message,
                                              check.ignored);

        EXPECT_EQ(failed, check.failed);
        // A null expected text means the call must push no output record at all.
        if (check.expected_text == nullptr) {
            EXPECT_TRUE(take_output().empty());
        } else {
            EXPECT_EQ(take_output(), std::vector<OutputRecord>{pushed_error(check.expected_text)});
        }
    }
}

// Reports follow "GitPlugin: <message>. Error <code>: <libgit2 text or no error> in
// <source>:<function>#L<line>". For example, code -1 with {-3} ignored is not ignored, so the
// check returns true and pushes "... Error -1: the recorded failure in
// kelvo-git-plugin/src/git_plugin:_commit#L103".
const CheckCase check_cases[] = {
    {"ZeroIsSuccess", record_failure, 0, {}, "Could not lookup tree from ID", false, nullptr},
    {"ZeroIsSuccessEvenWithCodesToIgnore", record_failure, 0, {-3, -9}, "Could not lookup tree from ID", false, nullptr},
    {"AnIgnoredCodeIsSilent", record_failure, -3, {-3}, "Could not lookup tree from ID", false, nullptr},
    {"TheSecondIgnoredCodeIsSilentToo", record_failure, -9, {-3, -9}, "Could not get repository HEAD", false, nullptr},
    {"ACodeNotIgnoredIsReported", record_failure, -1, {-3}, "Could not lookup tree from ID", true,
     "GitPlugin: Could not lookup tree from ID. Error -1: the recorded failure in "
     "kelvo-git-plugin/src/git_plugin:_commit#L103"},
    {"APositiveCodeIsReportedLikeANegativeOne", record_failure, 1, {}, "Could not shutdown Git Plugin", true,
     "GitPlugin: Could not shutdown Git Plugin. Error 1: the recorded failure in "
     "kelvo-git-plugin/src/git_plugin:_commit#L103"},
    {"NoRecordedErrorReadsNoError", record_nothing, -3, {}, "Could not lookup tree from ID", true,
     "GitPlugin: Could not lookup tree from ID. Error -3: no error in kelvo-git-plugin/src/git_plugin:_commit#L103"},
    {"AMessageEndingInAnArgumentGetsItsFullStopDirectly", record_failure, -1, {}, "Could not delete remote origin",
     true,
     "GitPlugin: Could not delete remote origin. Error -1: the recorded failure in "
     "kelvo-git-plugin/src/git_plugin:_commit#L103"},
    {"NonAsciiTextPassesThrough", record_failure, -1, {}, "Could not find branch f\xC3\xBCr-\xE6\x97\xA5", true,
     "GitPlugin: Could not find branch f\xC3\xBCr-\xE6\x97\xA5. Error -1: the recorded failure in "
     "kelvo-git-plugin/src/git_plugin:_commit#L103"},
};

// The generator names each instantiation after the case's name field.
INSTANTIATE_TEST_SUITE_P(Cases, CheckGitResult, testing::ValuesIn(check_cases),
                         [](const testing::TestParamInfo<CheckCase> &test) { return test.param.name; });

// The check never clears libgit2's error state: a later failure that records
// nothing shows the earlier text again, and an ignored code leaves it too.
using CheckGitResultState = CheckGitResult;

TEST_F(CheckGitResultState, AnEarlierErrorTextIsShownAgain)
{
    git_repository *missing = nullptr;
    // Opening a path that does not exist under the project folder yields a real negative libgit2
    // code and a last error to reuse below.
    const int code = git_repository_open(&missing, (in_process->project_dir() / "no-such-repository").c_str());
    ASSERT_LT(code, 0);
    // The text is copied now, because later checks in this test must show this same text again.
    const std::string libgit2_text = git_error_last()->message;
    take_output();

    // The first call lists the code as ignored, so it returns false and pushes nothing. The second
    // call does not ignore it, so it reports. The third passes -1 without setting a new error, so
    // it shows the earlier libgit2 text. That is why exactly two records are expected.
    EXPECT_FALSE(GitPlugin::check_git_result(code, "_initialize", GitPlugin::source_file, 698, "First", {code}));
    EXPECT_TRUE(GitPlugin::check_git_result(code, "_initialize", GitPlugin::source_file, 698, "First", {}));
    EXPECT_TRUE(GitPlugin::check_git_result(-1, "_stage_file", GitPlugin::source_file, 161, "Second", {}));

    const std::string code_text = std::to_string(code);
    EXPECT_EQ(take_output(),
              (std::vector<OutputRecord>{
                  pushed_error("GitPlugin: First. Error " + code_text + ": " + libgit2_text +
                               " in kelvo-git-plugin/src/git_plugin:_initialize#L698"),
                  pushed_error("GitPlugin: Second. Error -1: " + libgit2_text +
                               " in kelvo-git-plugin/src/git_plugin:_stage_file#L161"),
              }));
}

// ---------------------------------------------------------------- Utf8Buffer

struct Utf8Case {
    const char *name;
    const char32_t *text;
    std::string bytes;
    friend void PrintTo(const Utf8Case &text, std::ostream *out) { *out << text.name; }
};

class Utf8BufferTest : public testing::TestWithParam<Utf8Case> {};

TEST_P(Utf8BufferTest, HoldsTheUtf8BytesAndOneTerminator)
{
    // Builds the buffer in two ways, the optional-returning of with the name "_test" and counted.
    // Both must give the same bytes.
    const std::optional<Utf8Buffer> checked = Utf8Buffer::of(kelvo::String(GetParam().text), "_test");
    ASSERT_TRUE(checked.has_value());
    for (const Utf8Buffer &buffer : {*checked, Utf8Buffer::counted(kelvo::String(GetParam().text))}) {
        ASSERT_EQ(buffer.size(), GetParam().bytes.size());
        EXPECT_EQ(std::string(buffer.get(), buffer.size()), GetParam().bytes);
        // The byte at index size() must be the terminator: size counts the UTF-8 bytes only. For
        // the empty text, size is 0 and get()[0] is '\0'.
        EXPECT_EQ(buffer.get()[buffer.size()], '\0');
    }
}

// The cases run from empty to multi-byte text. The single-character text in TwoByteCharacter must
// come out as exactly two bytes.
INSTANTIATE_TEST_SUITE_P(Texts, Utf8BufferTest,
                         testing::Values(Utf8Case{"Empty", U"", ""}, Utf8Case{"TwoByteCharacter", U"\u00e9", "\xC3\xA9"},
                                         Utf8Case{"Ascii", U"a/b c.txt", "a/b c.txt"},
                                         Utf8Case{"ThreeAndFourByteCharacters", U"\u65e5\u672c/\U0001F600",
                                                  "\xE6\x97\xA5\xE6\x9C\xAC/\xF0\x9F\x98\x80"}),
                         [](const testing::TestParamInfo<Utf8Case> &test) { return test.param.name; });

// ---------------------------------------------------------------- mutex hooks

TEST(MutexHooks, NullHandlesAreAnsweredWithTheThreadingError)
{
    // A null handle pointer makes lock and unlock answer the threading error instead of
    // dereferencing it.
    EXPECT_EQ(platform_mutex_lock(nullptr), MBEDTLS_ERR_THREADING_MUTEX_ERROR);
    EXPECT_EQ(platform_mutex_unlock(nullptr), MBEDTLS_ERR_THREADING_MUTEX_ERROR);
    // Pins the constant to -30, so the bare -30 literals below mean the same error.
    EXPECT_EQ(MBEDTLS_ERR_THREADING_MUTEX_ERROR, -30);
    // Init and free return nothing. They only have to return without crashing when given null.
    platform_mutex_init(nullptr);
    platform_mutex_free(nullptr);

    // A handle whose mutex pointer is null is treated like a missing handle. Freeing it leaves the
    // pointer null.
    mbedtls_threading_mutex_t empty{nullptr};
    EXPECT_EQ(platform_mutex_lock(&empty), -30);
    EXPECT_EQ(platform_mutex_unlock(&empty), -30);
    platform_mutex_free(&empty);
    EXPECT_EQ(empty.mutex, nullptr);
}

TEST(MutexHooks, InitLockUnlockFree)
{
    mbedtls_threading_mutex_t handle{nullptr};
    // Init stores a newly made mutex in the handle. Free below resets the pointer to null, so a
    // later lock answers -30 again.
    platform_mutex_init(&handle);
    ASSERT_NE(handle.mutex, nullptr);
    EXPECT_EQ(platform_mutex_lock(&handle), 0);
    EXPECT_EQ(platform_mutex_unlock(&handle), 0);
    platform_mutex_free(&handle);
    EXPECT_EQ(handle.mutex, nullptr);
    EXPECT_EQ(platform_mutex_lock(&handle), -30);
}

// Two threads run many short critical sections under one hook mutex; each
// counts how many are inside at once. Only real exclusion keeps that at one
// and loses no increment of the plain shared counter.
TEST(MutexHooks, TheLockExcludesAnotherThread)
{
    mbedtls_threading_mutex_t handle{nullptr};
    platform_mutex_init(&handle);
    ASSERT_NE(handle.mutex, nullptr);

    // 20000 rounds per thread, with two threads, means the counter must end at 40000.
    constexpr int rounds = 20000;
    std::atomic<int> inside{0};
    std::atomic<int> most_inside{0};
    std::atomic<int> failures{0};
    long counter = 0;
    const auto work = [&] {
        for (int i = 0; i < rounds; ++i) {
            if (platform_mutex_lock(&handle) != 0) {
                ++failures;
                continue;
            }
            // Raises most_inside to the largest count seen. On failure, compare_exchange_weak
            // reloads seen, and the loop stops once seen is at least now.
            const int now = ++inside;
            int seen = most_inside.load();
            while (now > seen && !most_inside.compare_exchange_weak(seen, now)) {
            }
            // Reading, optionally yielding, then writing splits the increment. Any overlap of the
            // two threads would lose updates and leave the counter below 40000.
            const long before = counter;
            if (i % 64 == 0) {
                std::this_thread::yield(); // invites the other thread in, were it not excluded
            }
            counter = before + 1;
            --inside;
            if (platform_mutex_unlock(&handle) != 0) {
                ++failures;
            }
        }
    };
    std::thread first(work);
    std::thread second(work);
    first.join();
    second.join();
    // Freed only after both threads have joined, so no thread can still be holding the mutex.
    platform_mutex_free(&handle);

    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(most_inside.load(), 1);
    EXPECT_EQ(counter, 2L * rounds);
}

// ---------------------------------------------------------------- set-up and teardown

// mbed TLS's own global mutexes in this configuration.
std::vector<mbedtls_threading_mutex_t *> global_mutexes()
{
    // Which of mbed TLS's global mutexes exist depends on its configuration macros. The set-up
    // test asserts the list is not empty, so a configuration without any of these would fail
    // there.
    return {
#if defined(MBEDTLS_FS_IO)
        &mbedtls_threading_readdir_mutex,
#endif
#if defined(THREADING_USE_GMTIME)
        &mbedtls_threading_gmtime_mutex,
#endif
#if defined(MBEDTLS_PSA_CRYPTO_C)
        &mbedtls_threading_key_slot_mutex, &mbedtls_threading_psa_globaldata_mutex, &mbedtls_threading_psa_rngdata_mutex,
#endif
    };
}

TEST(PlatformSetUp, InstallsTheHooksAndTeardownFreesTheGlobalMutexes)
{
    // Set-up must return 0, push no output, and point all four of mbed TLS's threading function
    // pointers at this platform's hooks.
    ASSERT_EQ(setup_mbedtls_platform(), 0);
    EXPECT_TRUE(take_output().empty());
    EXPECT_EQ(mbedtls_mutex_init, &platform_mutex_init);
    EXPECT_EQ(mbedtls_mutex_free, &platform_mutex_free);
    EXPECT_EQ(mbedtls_mutex_lock, &platform_mutex_lock);
    EXPECT_EQ(mbedtls_mutex_unlock, &platform_mutex_unlock);
    ASSERT_FALSE(global_mutexes().empty());
    // After set-up, each global mutex handle holds a mutex. After teardown, each is null again.
    for (mbedtls_threading_mutex_t *global : global_mutexes()) {
        EXPECT_NE(global->mutex, nullptr);
    }

    teardown_mbedtls_platform();
    for (mbedtls_threading_mutex_t *global : global_mutexes()) {
        EXPECT_EQ(global->mutex, nullptr);
    }
    // The hooks stay installed.
    EXPECT_EQ(mbedtls_mutex_lock, &platform_mutex_lock);
}

// ---------------------------------------------------------------- entropy

using kelvo::test::EntropyRun;
using kelvo::test::poll_entropy;

TEST(HardwarePoll, FillsTheWholeBufferFromTheEditor)
{
    take_output();
    // Asks the editor-backed entropy function for 128 bytes. It must return 0 and report all 128
    // as written.
    const EntropyRun run = poll_entropy(128);
    EXPECT_EQ(run.result, 0);
    EXPECT_EQ(run.written, 128U);
    // The output buffer starts filled with the marker. If it still equalled an all-marker array,
    // nothing would have been written.
    std::array<unsigned char, 128> untouched;
    untouched.fill(EntropyRun::marker);
    EXPECT_NE(run.output, untouched);
    EXPECT_TRUE(take_output().empty());
}

} // namespace
