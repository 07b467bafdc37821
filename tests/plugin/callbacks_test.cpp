// The remote callbacks, called directly on the cases that a real transfer
// cannot be made to produce: empty and huge counts, refused references, every
// combination of credential types. They are compiled from the plugin's own
// sources and print through the stand-in editor in this process. The network
// tests see the same callbacks at work inside real transfers.
#include "callbacks.h"
#include "editor_in_process.h"
#include "git_plugin.h"
#include "git_runner.h"
#include "plugin_session.h"
#include "std_mbedtls_platform.h"

#include <gtest/gtest.h>

#include <git2.h>
#include <git2/sys/credential.h>
#include <git2/sys/errors.h>

#include <climits>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace {

using kelvo::host::OutputRecord;
using kelvo::test::printed;

kelvo::test::EditorInProcess *const in_process =
    static_cast<kelvo::test::EditorInProcess *>(testing::AddGlobalTestEnvironment(new kelvo::test::EditorInProcess));

std::vector<OutputRecord> take_output() { return in_process->editor().take_output(); }

// Nothing printed: an empty list; one line: a list of that line.
std::vector<OutputRecord> lines(std::optional<std::string> line)
{
    if (!line) {
        return {};
    }
    return {printed(*line)};
}

class RemoteCallbacks : public testing::Test {
protected:
    void SetUp() override { take_output(); }
};

// ---------------------------------------------------------------- side band

struct SidebandCase {
    const char *name;
    std::string bytes;
    int len; // how many of the bytes libgit2 says belong to the chunk
    const char *expected;

    friend void PrintTo(const SidebandCase &c, std::ostream *out) { *out << c.name; }
};

class Sideband : public RemoteCallbacks, public testing::WithParamInterface<SidebandCase> {};

TEST_P(Sideband, PrintsTheTrimmedChunkAfterRemote)
{
    const SidebandCase &c = GetParam();
    EXPECT_EQ(sideband_progress_callback(c.bytes.data(), c.len, nullptr), 0);
    EXPECT_EQ(take_output(), lines(c.expected));
}

INSTANTIATE_TEST_SUITE_P(
    Chunks, Sideband,
    testing::Values(SidebandCase{"plain", "Counting objects: 3, done.\n", 27, "remote: Counting objects: 3, done."},
                    SidebandCase{"progress_with_carriage_return", "Compressing objects:  50% (1/2)\r", 32,
                                 "remote: Compressing objects:  50% (1/2)"},
                    SidebandCase{"white_space_only", " \t\r\n ", 5, "remote: "},
                    SidebandCase{"empty", "", 0, "remote: "},
                    // libgit2's chunk is not terminated: only len bytes count.
                    SidebandCase{"longer_buffer_than_chunk", "hello world", 5, "remote: hello"},
                    SidebandCase{"utf8", "  gr\xC3\xBC\xC3\x9F dich \n", 16, "remote: gr\xC3\xBC\xC3\x9F dich"}),
    [](const testing::TestParamInfo<SidebandCase> &case_info) { return std::string(case_info.param.name); });

// ---------------------------------------------------------------- update tips

git_oid oid_of(const char *hex)
{
    git_oid id{};
    EXPECT_EQ(git_oid_fromstr(&id, hex), 0);
    return id;
}

TEST_F(RemoteCallbacks, ANewReferenceShowsItsShortNewId)
{
    const git_oid zero{};
    const git_oid fresh = oid_of("0123456789abcdef0123456789abcdef01234567");
    EXPECT_EQ(update_tips_callback("refs/remotes/origin/main", &zero, &fresh, nullptr), 0);
    EXPECT_EQ(take_output(), lines("* [new] 0123456 refs/remotes/origin/main"));
}

TEST_F(RemoteCallbacks, AMovedReferenceShowsBothShortIds)
{
    const git_oid old_id = oid_of("fedcba9876543210fedcba9876543210fedcba98");
    const git_oid new_id = oid_of("00000000000000000000000000000000000000a1");
    EXPECT_EQ(update_tips_callback("refs/tags/v\xC3\xA9", &old_id, &new_id, nullptr), 0);
    EXPECT_EQ(take_output(), lines("[updated] fedcba9...0000000 refs/tags/v\xC3\xA9"));
}

// ---------------------------------------------------------------- download progress

struct TransferCase {
    const char *name;
    git_indexer_progress stats;
    std::optional<std::string> expected;

    friend void PrintTo(const TransferCase &c, std::ostream *out) { *out << c.name; }
};

git_indexer_progress progress(unsigned int total_objects, unsigned int indexed_objects, unsigned int received_objects,
                              unsigned int total_deltas, unsigned int indexed_deltas, std::size_t received_bytes)
{
    git_indexer_progress stats{};
    stats.total_objects = total_objects;
    stats.indexed_objects = indexed_objects;
    stats.received_objects = received_objects;
    stats.local_objects = 77; // never shown
    stats.total_deltas = total_deltas;
    stats.indexed_deltas = indexed_deltas;
    stats.received_bytes = received_bytes;
    return stats;
}

class Transfer : public RemoteCallbacks, public testing::WithParamInterface<TransferCase> {};

TEST_P(Transfer, PrintsTheStageOfTheDownload)
{
    const TransferCase &c = GetParam();
    EXPECT_EQ(transfer_progress_callback(&c.stats, nullptr), 0);
    EXPECT_EQ(take_output(), lines(c.expected));
}

INSTANTIATE_TEST_SUITE_P(
    Stages, Transfer,
    testing::Values(
        TransferCase{"receiving", progress(10, 2, 3, 4, 0, 1234), "Received 3/10 objects (2) in 1234 bytes"},
        TransferCase{"all_received_resolves_deltas", progress(10, 10, 10, 4, 1, 9999), "Resolving deltas 1/4"},
        TransferCase{"nothing_of_nothing_resolves_deltas", progress(0, 0, 0, 0, 0, 0), "Resolving deltas 0/0"},
        TransferCase{"total_unknown_prints_nothing", progress(0, 0, 5, 0, 0, 10), std::nullopt},
        // Unsigned counts above the signed 32-bit range read as they are.
        TransferCase{"counts_above_int_max", progress(UINT_MAX, 3000000000U, 4000000000U, 0, 0, 5000000000ULL),
                     "Received 4000000000/4294967295 objects (3000000000) in 5000000000 bytes"},
        TransferCase{"delta_counts_above_int_max", progress(7, 7, 7, UINT_MAX, 3000000000U, 1),
                     "Resolving deltas 3000000000/4294967295"}),
    [](const testing::TestParamInfo<TransferCase> &case_info) { return std::string(case_info.param.name); });

// ---------------------------------------------------------------- upload progress

struct PushTransferCase {
    const char *name;
    unsigned int current;
    unsigned int total;
    std::size_t bytes;
    const char *expected;

    friend void PrintTo(const PushTransferCase &c, std::ostream *out) { *out << c.name; }
};

class PushTransfer : public RemoteCallbacks, public testing::WithParamInterface<PushTransferCase> {};

TEST_P(PushTransfer, PrintsTheWholePercentWritten)
{
    const PushTransferCase &c = GetParam();
    EXPECT_EQ(push_transfer_progress_callback(c.current, c.total, c.bytes, nullptr), 0);
    EXPECT_EQ(take_output(), lines(c.expected));
}

INSTANTIATE_TEST_SUITE_P(
    Counts, PushTransfer,
    testing::Values(
        PushTransferCase{"a_third_rounds_down", 1, 3, 120, "Writing Objects: 33% (1/3, 120 bytes done.)"},
        PushTransferCase{"done", 3, 3, 512, "Writing Objects: 100% (3/3, 512 bytes done.)"},
        PushTransferCase{"nothing_to_write_is_all_written", 0, 0, 0, "Writing Objects: 100% (0/0, 0 bytes done.)"},
        // current * 100 is beyond 32 bits here; a 32-bit product would wrap
        // and show 0% or some other wrong figure.
        PushTransferCase{"product_beyond_32_bits", 4000000000U, UINT_MAX, 6000000000ULL,
                         "Writing Objects: 93% (4000000000/4294967295, 6000000000 bytes done.)"},
        PushTransferCase{"just_short_of_done", UINT_MAX - 1, UINT_MAX, 1,
                         "Writing Objects: 99% (4294967294/4294967295, 1 bytes done.)"}),
    [](const testing::TestParamInfo<PushTransferCase> &case_info) { return std::string(case_info.param.name); });

// ---------------------------------------------------------------- pushed references

TEST_F(RemoteCallbacks, AnAcceptedReferenceIsUpdated)
{
    EXPECT_EQ(push_update_reference_callback("refs/heads/main", nullptr, nullptr), 0);
    EXPECT_EQ(take_output(), lines("[updated] refs/heads/main"));
}

TEST_F(RemoteCallbacks, ARefusedReferenceIsShownKeptForThePushAndDoesNotStopIt)
{
    const CredentialSet credentials;
    RemoteExchange exchange(credentials);
    EXPECT_EQ(push_update_reference_callback("refs/heads/main", "pre-receive hook declined", &exchange), 0);
    EXPECT_EQ(push_update_reference_callback("refs/heads/topic", nullptr, &exchange), 0);
    EXPECT_EQ(push_update_reference_callback("refs/heads/locked", "failed to lock", &exchange), 0);
    EXPECT_EQ(take_output(), (std::vector<OutputRecord>{printed("[rejected] refs/heads/main pre-receive hook declined"),
                                                         printed("[updated] refs/heads/topic"),
                                                         printed("[rejected] refs/heads/locked failed to lock")}));
    ASSERT_EQ(exchange.refused_references.size(), 2U);
    EXPECT_EQ(exchange.refused_references[0].name, "refs/heads/main");
    EXPECT_EQ(exchange.refused_references[0].reason, "pre-receive hook declined");
    EXPECT_EQ(exchange.refused_references[1].name, "refs/heads/locked");
    EXPECT_EQ(exchange.refused_references[1].reason, "failed to lock");
}

// ---------------------------------------------------------------- the record

TEST_F(RemoteCallbacks, TheRecordCarriesTheSixCallbacksAndTheCredentials)
{
    const CredentialSet credentials;
    RemoteExchange exchange(credentials);
    const git_remote_callbacks record = make_remote_callbacks(exchange);

    EXPECT_EQ(record.version, 1U);
    EXPECT_EQ(record.sideband_progress, &sideband_progress_callback);
    EXPECT_EQ(record.credentials, &credentials_callback);
    EXPECT_EQ(record.transfer_progress, &transfer_progress_callback);
    EXPECT_EQ(record.update_tips, &update_tips_callback);
    EXPECT_EQ(record.push_transfer_progress, &push_transfer_progress_callback);
    EXPECT_EQ(record.push_update_reference, &push_update_reference_callback);
    EXPECT_EQ(record.payload, &exchange);

    // No certificate check: libgit2's verdict on a server certificate stands.
    EXPECT_EQ(record.certificate_check, nullptr);
    EXPECT_EQ(record.completion, nullptr);
    EXPECT_EQ(record.pack_progress, nullptr);
    EXPECT_EQ(record.push_negotiation, nullptr);
    EXPECT_EQ(record.transport, nullptr);
    EXPECT_EQ(record.remote_ready, nullptr);
    EXPECT_EQ(record.update_refs, nullptr);
#ifndef GIT_DEPRECATE_HARD
    EXPECT_EQ(record.resolve_url, nullptr);
#endif
}

// ---------------------------------------------------------------- credentials

// What a credential holds, read back through libgit2's own records.
struct MadeCredential {
    git_credential_t type{};
    std::string username;
    std::string password;    // user/password credentials
    std::string public_key;  // SSH key credentials
    std::string private_key; // SSH key credentials
    std::optional<std::string> passphrase;

    friend bool operator==(const MadeCredential &, const MadeCredential &) = default;
    friend void PrintTo(const MadeCredential &c, std::ostream *out)
    {
        *out << "type " << c.type << " user '" << c.username << "' key '" << c.public_key << "' private '"
             << c.private_key << "'";
    }
};

std::string text_or_empty(const char *text) { return text != nullptr ? text : ""; }

MadeCredential read_credential(git_credential *credential)
{
    MadeCredential made;
    made.type = credential->credtype;
    switch (credential->credtype) {
    case GIT_CREDENTIAL_USERPASS_PLAINTEXT: {
        const auto *userpass = reinterpret_cast<const git_credential_userpass_plaintext *>(credential);
        made.username = text_or_empty(userpass->username);
        made.password = text_or_empty(userpass->password);
        break;
    }
    case GIT_CREDENTIAL_SSH_KEY: {
        const auto *key = reinterpret_cast<const git_credential_ssh_key *>(credential);
        made.username = text_or_empty(key->username);
        made.public_key = text_or_empty(key->publickey);
        made.private_key = text_or_empty(key->privatekey);
        if (key->passphrase != nullptr) {
            made.passphrase = key->passphrase;
        }
        break;
    }
    case GIT_CREDENTIAL_USERNAME:
        made.username = reinterpret_cast<const git_credential_username *>(credential)->username;
        break;
    default:
        break;
    }
    return made;
}

struct CredentialCase {
    const char *name;
    const char *username_from_url; // nullptr: the URL names no user
    unsigned int allowed_types;
    bool with_public_key; // the stored set has an SSH public key path
    int expected_answer;
    std::optional<MadeCredential> expected; // nullopt: out stays untouched

    friend void PrintTo(const CredentialCase &c, std::ostream *out) { *out << c.name; }
};

constexpr unsigned int ssh_key = GIT_CREDENTIAL_SSH_KEY;
constexpr unsigned int userpass = GIT_CREDENTIAL_USERPASS_PLAINTEXT;
constexpr unsigned int username_only = GIT_CREDENTIAL_USERNAME;

// The stored set of every case; the secrets are distinctive so that a leak
// into the output would show.
constexpr const char *stored_user = "stored-user";
constexpr const char *stored_password = "s3cret-password";
constexpr const char *stored_public_key = "/keys/id_ed25519.pub";
constexpr const char *stored_private_key = "/keys/id_ed25519";
constexpr const char *stored_passphrase = "s3cret-passphrase";

MadeCredential userpass_of(const char *user)
{
    MadeCredential made;
    made.type = GIT_CREDENTIAL_USERPASS_PLAINTEXT;
    made.username = user;
    made.password = stored_password;
    return made;
}
MadeCredential ssh_key_of(const char *user, const char *private_key = stored_private_key,
                          const char *passphrase = stored_passphrase)
{
    MadeCredential made;
    made.type = GIT_CREDENTIAL_SSH_KEY;
    made.username = user;
    made.public_key = stored_public_key;
    made.private_key = private_key;
    made.passphrase = passphrase;
    return made;
}
MadeCredential username_of(const char *user)
{
    MadeCredential made;
    made.type = GIT_CREDENTIAL_USERNAME;
    made.username = user;
    return made;
}

class Credentials : public RemoteCallbacks, public testing::WithParamInterface<CredentialCase> {
protected:
    static void SetUpTestSuite()
    {
        ASSERT_EQ(setup_mbedtls_platform(), 0);
        ASSERT_GE(git_libgit2_init(), 1);
    }
    static void TearDownTestSuite()
    {
        git_libgit2_shutdown();
        teardown_mbedtls_platform();
    }
};

TEST_P(Credentials, MakesTheFirstCredentialThatTheRemoteTakes)
{
    const CredentialCase &c = GetParam();
    CredentialSet stored;
    stored.username = stored_user;
    stored.password = stored_password;
    stored.ssh_public_key_path = c.with_public_key ? stored_public_key : "";
    stored.ssh_private_key_path = stored_private_key;
    stored.ssh_passphrase = stored_passphrase;
    RemoteExchange exchange(stored);
    git_remote_callbacks record = make_remote_callbacks(exchange);

    // A marker that a credential-less answer must leave in place.
    alignas(git_credential) unsigned char marker_storage[sizeof(git_credential)] = {};
    auto *const marker = reinterpret_cast<git_credential *>(marker_storage);
    git_credential *out = marker;
    const int answer =
        record.credentials(&out, "https://host.invalid/repo.git", c.username_from_url, c.allowed_types, record.payload);

    EXPECT_EQ(answer, c.expected_answer);
    if (c.expected) {
        ASSERT_NE(out, marker);
        ASSERT_NE(out, nullptr);
        EXPECT_EQ(read_credential(out), *c.expected);
        git_credential_free(out);
    } else {
        EXPECT_EQ(out, marker);
    }
    // Whatever was made, nothing of it reaches the editor's output.
    EXPECT_TRUE(take_output().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Rules, Credentials,
    testing::Values(
        CredentialCase{"ssh_key_when_a_key_is_stored", nullptr, ssh_key | userpass, true, 0, ssh_key_of(stored_user)},
        CredentialCase{"ssh_key_with_the_urls_user", "git", ssh_key, true, 0, ssh_key_of("git")},
        CredentialCase{"no_stored_key_falls_to_userpass", nullptr, ssh_key | userpass, false, 0,
                       userpass_of(stored_user)},
        CredentialCase{"userpass_when_keys_are_not_taken", nullptr, userpass | username_only, true, 0,
                       userpass_of(stored_user)},
        CredentialCase{"the_urls_user_wins", "url-user", userpass, false, 0, userpass_of("url-user")},
        // The URL's bytes pass unchanged, even when they are not UTF-8.
        CredentialCase{"non_ascii_url_user_unchanged", "j\xC3\xB6rg", userpass, false, 0, userpass_of("j\xC3\xB6rg")},
        CredentialCase{"non_utf8_url_user_unchanged", "a\xFF" "b", userpass, false, 0, userpass_of("a\xFF" "b")},
        CredentialCase{"user_name_alone", nullptr, username_only, false, 0, username_of(stored_user)},
        CredentialCase{"user_name_alone_from_the_url", "git", username_only, true, 0, username_of("git")},
        CredentialCase{"only_ssh_key_without_a_stored_key", nullptr, ssh_key, false, GIT_EUSER, std::nullopt},
        CredentialCase{"no_type_served", nullptr, GIT_CREDENTIAL_DEFAULT | GIT_CREDENTIAL_SSH_INTERACTIVE, true,
                       GIT_EUSER, std::nullopt}),
    [](const testing::TestParamInfo<CredentialCase> &case_info) { return std::string(case_info.param.name); });

TEST_F(Credentials, EmptyStoredTextsPassAsEmptyTextsNotAbsentOnes)
{
    CredentialSet stored;
    stored.ssh_public_key_path = stored_public_key;
    RemoteExchange exchange(stored);
    git_credential *out = nullptr;
    ASSERT_EQ(credentials_callback(&out, "ssh://host.invalid/r.git", nullptr, ssh_key, &exchange), 0);
    ASSERT_NE(out, nullptr);
    const MadeCredential made = read_credential(out);
    git_credential_free(out);
    EXPECT_EQ(made, ssh_key_of("", "", ""));
}

// libgit2 asks again only when the remote refused what it was given.
struct SecondRequestCase {
    const char *name;
    bool with_public_key;
    unsigned int first_types;
    unsigned int second_types;
    int expected_second_answer;
    const char *expected_error; // libgit2's error after a refused second request
};

TEST_F(Credentials, EachKindIsOfferedOnceAnOperation)
{
    const SecondRequestCase cases[] = {
        {"userpass_again", false, userpass, userpass, GIT_EUSER,
         "the remote refused the credentials: the user name and password; they are not offered again"},
        {"ssh_key_again", true, ssh_key | userpass, ssh_key, GIT_EUSER,
         "the remote refused the credentials: the SSH key, or its passphrase did not decrypt it; it is not offered "
         "again"},
        {"user_name_again", false, username_only, username_only, GIT_EUSER,
         "the remote refused the credentials: the user name; it is not offered again"},
        // The user name an SSH server asks for first is no refused key.
        {"key_after_the_user_name", true, username_only, ssh_key, 0, nullptr},
        // A refused key still leaves the password to try, once.
        {"password_after_a_key", true, ssh_key | userpass, userpass, 0, nullptr},
    };
    for (const SecondRequestCase &c : cases) {
        SCOPED_TRACE(c.name);
        CredentialSet stored;
        stored.username = stored_user;
        stored.password = stored_password;
        stored.ssh_public_key_path = c.with_public_key ? stored_public_key : "";
        stored.ssh_private_key_path = stored_private_key;
        RemoteExchange exchange(stored);

        git_credential *first = nullptr;
        ASSERT_EQ(credentials_callback(&first, "https://host.invalid/r.git", nullptr, c.first_types, &exchange), 0);
        ASSERT_NE(first, nullptr);
        git_credential_free(first);

        git_error_clear();
        git_credential *second = nullptr;
        EXPECT_EQ(credentials_callback(&second, "https://host.invalid/r.git", nullptr, c.second_types, &exchange),
                  c.expected_second_answer);
        if (c.expected_error != nullptr) {
            EXPECT_EQ(second, nullptr);
            const git_error *last = git_error_last();
            ASSERT_NE(last, nullptr);
            EXPECT_STREQ(last->message, c.expected_error);
        } else {
            EXPECT_NE(second, nullptr);
            git_credential_free(second);
        }
        // A new operation starts afresh.
        RemoteExchange next(stored);
        git_credential *again = nullptr;
        EXPECT_EQ(credentials_callback(&again, "https://host.invalid/r.git", nullptr, c.second_types, &next), 0);
        git_credential_free(again);
    }
    EXPECT_TRUE(take_output().empty());
}

// A stored text holding a NUL would reach libgit2 cut short, as another
// credential: none is made, one error says why, and no secret is shown.
struct NulCredentialCase {
    const char *name;
    unsigned int allowed_types;
    kelvo::String CredentialSet::*field;

    friend void PrintTo(const NulCredentialCase &c, std::ostream *out) { *out << c.name; }
};

class CredentialWithNul : public RemoteCallbacks, public testing::WithParamInterface<NulCredentialCase> {};

TEST_P(CredentialWithNul, IsRefusedWithoutShowingIt)
{
    CredentialSet stored;
    stored.username = stored_user;
    stored.password = stored_password;
    stored.ssh_public_key_path = stored_public_key;
    stored.ssh_private_key_path = stored_private_key;
    stored.ssh_passphrase = stored_passphrase;
    const std::string cut = std::string(stored_password) + '\0' + "tail";
    stored.*GetParam().field = kelvo::String::utf8(cut.data(), static_cast<std::int64_t>(cut.size()));

    RemoteExchange exchange(stored);
    git_credential *out = nullptr;
    EXPECT_EQ(credentials_callback(&out, "ssh://host.invalid/r.git", nullptr, GetParam().allowed_types, &exchange),
              GIT_EUSER);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(take_output(),
              (std::vector<OutputRecord>{kelvo::test::pushed_error(
                  "GitPlugin: The credentials callback refuses a text that holds a NUL character: Git would read it "
                  "only up to that character and act on another name. Nothing was changed.")}));
}

INSTANTIATE_TEST_SUITE_P(
    Fields, CredentialWithNul,
    testing::Values(NulCredentialCase{"password", userpass, &CredentialSet::password},
                    NulCredentialCase{"username", userpass, &CredentialSet::username},
                    NulCredentialCase{"passphrase", ssh_key, &CredentialSet::ssh_passphrase},
                    NulCredentialCase{"private_key", ssh_key, &CredentialSet::ssh_private_key_path},
                    NulCredentialCase{"public_key", ssh_key, &CredentialSet::ssh_public_key_path}),
    [](const testing::TestParamInfo<NulCredentialCase> &case_info) { return std::string(case_info.param.name); });

// ---------------------------------------------------------------- FETCH_HEAD walk

struct FetchHeadCase {
    const char *name;
    std::string fetch_head;
    const char *expected; // the id left in the payload; all zeros when none is marked

    friend void PrintTo(const FetchHeadCase &c, std::ostream *out) { *out << c.name; }
};

constexpr const char *id_a = "1111111111111111111111111111111111111111";
constexpr const char *id_b = "2222222222222222222222222222222222222222";
constexpr const char *id_c = "3333333333333333333333333333333333333333";
constexpr const char *no_id = "0000000000000000000000000000000000000000";

std::string entry(const char *id, bool for_merge, const char *branch)
{
    return std::string(id) + "\t" + (for_merge ? "" : "not-for-merge") + "\tbranch '" + branch +
           "' of /srv/origin.git\n";
}

class FetchHeadWalk : public testing::TestWithParam<FetchHeadCase> {
protected:
    static void SetUpTestSuite()
    {
        ASSERT_EQ(setup_mbedtls_platform(), 0);
        ASSERT_GE(git_libgit2_init(), 1);
    }
    static void TearDownTestSuite()
    {
        git_libgit2_shutdown();
        teardown_mbedtls_platform();
    }
};

TEST_P(FetchHeadWalk, LeavesTheLastEntryMarkedForMerge)
{
    const FetchHeadCase &c = GetParam();
    kelvo::test::GitRunner git;
    kelvo::test::TempDir project("kelvo-fetchhead");
    git.init(project.path());
    kelvo::test::write_file(project / ".git" / "FETCH_HEAD", c.fetch_head);

    git_repository *repository = nullptr;
    ASSERT_EQ(git_repository_open(&repository, project.path().c_str()), 0);
    git_oid found{};
    const int walked = git_repository_fetchhead_foreach(repository, fetchhead_foreach_callback, &found);
    git_repository_free(repository);

    EXPECT_EQ(walked, 0);
    char text[GIT_OID_SHA1_HEXSIZE + 1] = {};
    git_oid_tostr(text, sizeof text, &found);
    EXPECT_STREQ(text, c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Entries, FetchHeadWalk,
    testing::Values(
        FetchHeadCase{"one_for_merge", entry(id_a, true, "main"), id_a},
        FetchHeadCase{"merge_among_others", entry(id_a, false, "x") + entry(id_b, true, "main") + entry(id_c, false, "y"),
                      id_b},
        FetchHeadCase{"several_for_merge_the_last_wins",
                      entry(id_a, true, "main") + entry(id_b, false, "x") + entry(id_c, true, "next"), id_c},
        FetchHeadCase{"none_for_merge", entry(id_a, false, "x") + entry(id_b, false, "y"), no_id}),
    [](const testing::TestParamInfo<FetchHeadCase> &case_info) { return std::string(case_info.param.name); });

} // namespace
