// The plugin as a binary: it exports exactly git_plugin_init, needs no shared
// copy of the stack, and loads the way the editor loads it. Each check runs on
// the real plugin and on a probe that links the whole stack with the same
// recipe.
#include "program_output.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <kx/kx_extension.h>

#include <array>
#include <regex>
#include <set>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using kelvo::stack_tests::lines_of;
using kelvo::stack_tests::run_program;

struct PluginBinary {
    const char *name;
    const char *path;
};

void PrintTo(const PluginBinary &binary, std::ostream *out) { *out << binary.path; }

class PluginBinaryTest : public testing::TestWithParam<PluginBinary> {};

TEST_P(PluginBinaryTest, DefinesOnlyTheEntryPoint) {
    const auto symbols = run_program({"nm", "-D", "--defined-only", GetParam().path});
    ASSERT_EQ(symbols.exit_code, 0);
    std::set<std::string> defined;
    for (const std::string &line : lines_of(symbols.standard_output)) {
        // "<address> <type> <name>"
        std::istringstream fields(line);
        std::string address;
        std::string type;
        std::string name;
        if (fields >> address >> type >> name) {
            defined.insert(name);
        }
    }
    EXPECT_EQ(defined, std::set<std::string>{"git_plugin_init"});
}

TEST_P(PluginBinaryTest, NeedsNoSharedCopyOfTheStack) {
    const auto dynamic = run_program({"readelf", "--dynamic", "--wide", GetParam().path});
    ASSERT_EQ(dynamic.exit_code, 0);
    ASSERT_NE(dynamic.standard_output.find("Dynamic section"), std::string::npos) << "not a shared object";
    const std::regex needed(R"(\(NEEDED\).*\[(.*)\])");
    const std::regex stack_library(R"(^lib(git2|mbedtls|mbedx509|mbedcrypto|ssh2|llhttp)\.so)");
    std::vector<std::string> libraries;
    for (const std::string &line : lines_of(dynamic.standard_output)) {
        std::smatch match;
        if (std::regex_search(line, match, needed)) {
            libraries.push_back(match[1]);
        }
    }
    for (const std::string &library : libraries) {
        EXPECT_FALSE(std::regex_search(library, stack_library)) << library;
    }
}

// Loaded as the editor loads it, only the entry point can be found.
TEST_P(PluginBinaryTest, LoadsWithOnlyTheEntryPointVisible) {
    void *library = dlopen(GetParam().path, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    EXPECT_NE(dlsym(library, "git_plugin_init"), nullptr);
    for (const char *hidden : {"git_libgit2_init", "psa_crypto_init", "mbedtls_ssl_setup", "libssh2_init",
                               "llhttp_init", "mbedtls_hardware_poll"}) {
        EXPECT_EQ(dlsym(library, hidden), nullptr) << hidden << " is visible";
    }
    dlclose(library);
}

INSTANTIATE_TEST_SUITE_P(Stack, PluginBinaryTest,
                         testing::Values(PluginBinary{"Plugin", KELVO_PLUGIN_PATH},
                                         PluginBinary{"ExportProbe", KELVO_EXPORT_PROBE_PATH}),
                         [](const testing::TestParamInfo<PluginBinary> &param_info) { return std::string(param_info.param.name); });

// The probe really carries the stack: its entry starts the libgit2 inside it.
TEST(ExportProbe, RunsTheStackInside) {
    void *library = dlopen(KELVO_EXPORT_PROBE_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    auto *entry = reinterpret_cast<KXInitializationFunction>(dlsym(library, "git_plugin_init"));
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry(nullptr, nullptr, nullptr), KXBool{1});
    dlclose(library);
}

}  // namespace
