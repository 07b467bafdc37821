// A fetch from a project folder, with SSH keys and a home folder, whose names
// hold characters of no single legacy code page (Cyrillic and Japanese).
// The editor hands every path in UTF-8, and every library under the plugin
// must open those files by that name: on Windows a file opened through the
// ANSI code page is not found, and HTTPS loses the editor's certificates
// (written into the project's editor folder) or SSH its key.
#include "network_fixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace {

using kelvo::host::OutputType;
using kelvo::test::CallOutcome;
using kelvo::test::NetworkFixture;
using kelvo::test::TempDir;
using kelvo::test::texts_of;
using kelvo::test::Transport;
using Texts = std::vector<std::string>;

constexpr const char *non_ascii_name = "kelvo-проект-日本";

class NonAsciiPaths : public testing::TestWithParam<Transport> {
protected:
    NetworkFixture fixture{GetParam(), non_ascii_name};
};

TEST_P(NonAsciiPaths, FetchFromAProjectNamedOutsideAscii)
{
    ASSERT_NE(fixture.project().filename().string().find("проект-日本"), std::string::npos);
    std::optional<TempDir> keys;
    std::optional<TempDir> home;
    if (fixture.transport() == Transport::ssh) {
        // The key pair and the known hosts in folders named outside ASCII too.
        keys.emplace(non_ascii_name);
        home.emplace(non_ascii_name);
        const std::filesystem::path key_pair = fixture.ssh_server()->private_key();
        std::filesystem::copy_file(key_pair, *keys / "ключ");
        std::filesystem::copy_file(fixture.ssh_server()->public_key(), *keys / "ключ.pub");
        std::filesystem::create_directories(*home / ".ssh");
        std::filesystem::copy_file(fixture.git().home() / ".ssh" / "known_hosts", *home / ".ssh" / "known_hosts");
        fixture.credentials.ssh_private_key_path = (*keys / "ключ").string();
        fixture.credentials.ssh_public_key_path = (*keys / "ключ.pub").string();
        fixture.plugin_home = home->path();
    }
    const std::string after = fixture.push_from_seed("a.txt", "second\n", "second");
    fixture.open_plugin();

    const CallOutcome outcome = fixture.session().call("_fetch", "origin");

    EXPECT_EQ(texts_of(outcome.output, OutputType::error), Texts{});
    const Texts lines = texts_of(outcome.output, OutputType::print);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "GitPlugin: Fetch ended");
    EXPECT_EQ(fixture.id_of(fixture.project(), "refs/remotes/origin/main"), after);
}

INSTANTIATE_TEST_SUITE_P(Transports, NonAsciiPaths,
                         testing::Values(Transport::local_path, Transport::git_daemon, Transport::https,
                                         Transport::ssh),
                         [](const testing::TestParamInfo<Transport> &case_info) {
                             return std::string(kelvo::test::name_of(case_info.param));
                         });

} // namespace
