// libgit2 as the stack builds it: version 1.9, the features the provider
// needs with the back ends chosen for them, and the deprecated names it uses.
#include "posix_mbedtls_platform.h"
#include "program_output.h"

#include <git2.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <string_view>

namespace {

using kelvo::stack_tests::lines_of;
using kelvo::stack_tests::run_program;

TEST(Libgit2Build, ReportsVersion1_9) {
    int major = 0;
    int minor = 0;
    int revision = 0;
    ASSERT_EQ(git_libgit2_version(&major, &minor, &revision), 0);
    EXPECT_EQ(major, 1);
    EXPECT_EQ(minor, 9);
    // The headers the project compiles against are the library's own.
    EXPECT_EQ(revision, LIBGIT2_VERSION_REVISION);
}

struct FeatureCase {
    git_feature_t feature;
    const char *name;
    std::string_view backend;
};

void PrintTo(const FeatureCase &feature, std::ostream *out) { *out << feature.name; }

class Libgit2Feature : public testing::TestWithParam<FeatureCase> {};

TEST_P(Libgit2Feature, IsBuiltWithItsBackend) {
    const FeatureCase &expected = GetParam();
    EXPECT_NE(git_libgit2_features() & expected.feature, 0) << expected.name << " is not built";
    const char *backend = git_libgit2_feature_backend(expected.feature);
    ASSERT_NE(backend, nullptr) << expected.name;
    EXPECT_EQ(std::string_view(backend), expected.backend) << expected.name;
}

INSTANTIATE_TEST_SUITE_P(Stack, Libgit2Feature,
                         testing::Values(FeatureCase{GIT_FEATURE_THREADS, "threads", "pthread"},
                                         FeatureCase{GIT_FEATURE_HTTPS, "https", "mbedtls"},
                                         FeatureCase{GIT_FEATURE_SSH, "ssh", "libssh2"},
                                         FeatureCase{GIT_FEATURE_HTTP_PARSER, "http_parser", "llhttp"},
                                         FeatureCase{GIT_FEATURE_REGEX, "regex", "pcre2"},
                                         FeatureCase{GIT_FEATURE_COMPRESSION, "compression", "zlib"}),
                         [](const testing::TestParamInfo<FeatureCase> &param_info) { return std::string(param_info.param.name); });

// NTLM and Negotiate go through the operating system on Windows only.
TEST(Libgit2Build, LeavesOutNtlmAndNegotiate) {
    EXPECT_EQ(git_libgit2_features() & GIT_FEATURE_AUTH_NTLM, 0);
    EXPECT_EQ(git_libgit2_features() & GIT_FEATURE_AUTH_NEGOTIATE, 0);
}

// SHA-256 hashing goes through mbed TLS: libgit2's archive calls mbed TLS's
// SHA-256 functions rather than carrying its own.
TEST(Libgit2Build, HashesSha256ThroughMbedTls) {
    const auto symbols = run_program({"nm", "--undefined-only", KELVO_LIBGIT2_ARCHIVE});
    ASSERT_EQ(symbols.exit_code, 0);
    const auto lines = lines_of(symbols.standard_output);
    const bool uses_mbedtls_sha256 = std::any_of(lines.begin(), lines.end(), [](const std::string &line) {
        return line.find("U mbedtls_sha256_finish") != std::string::npos;
    });
    EXPECT_TRUE(uses_mbedtls_sha256);
}

// Starting libgit2 seeds mbed TLS's random generator for TLS and loads the
// default certificates: it works once the mutex functions are installed.
class Libgit2Startup : public testing::Test {
protected:
    void SetUp() override { kelvo::tools::install_posix_mbedtls_threading(); }
    void TearDown() override { kelvo::tools::free_posix_mbedtls_threading(); }
};

TEST_F(Libgit2Startup, StartsAndShutsDown) {
    ASSERT_EQ(git_libgit2_init(), 1) << git_error_last()->message;
    EXPECT_EQ(git_libgit2_shutdown(), 0);
}

// The provider builds its password credential through the deprecated name.
TEST_F(Libgit2Startup, KeepsTheDeprecatedCredentialName) {
    ASSERT_EQ(git_libgit2_init(), 1);
    git_cred *credential = nullptr;
    ASSERT_EQ(git_cred_userpass_plaintext_new(&credential, "user", "not-a-secret"), 0);
    ASSERT_NE(credential, nullptr);
    EXPECT_EQ(git_credential_get_username(credential), std::string("user"));
    git_credential_free(credential);
    git_libgit2_shutdown();
}

}  // namespace
