// The initialization object refuses an editor it cannot work with, and says
// why.
#include "extension_session.hpp"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace kelvo::bindings_test {
namespace {

// One editor the extension must refuse: the interface version it reports, the functions it hides
// from lookup, and the texts the single error must contain.
struct RefusalCase {
    const char *name;
    host::InterfaceVersion version;
    std::vector<std::string> hidden_functions;
    // Texts the one reported error contains.
    std::vector<std::string> reason_parts;

    // Lets gtest print a failing case by its name.
    friend void PrintTo(const RefusalCase &p_case, std::ostream *p_out) { *p_out << p_case.name; }
};

class InitRefusal : public ::testing::TestWithParam<RefusalCase> {};

// A refused load throws LoadError and leaves exactly one located error, from init, that holds
// every reason part. No class may be registered and no initialize event journaled, so the refusal
// comes before any initialization level runs.
TEST_P(InitRefusal, RefusesWithTheReasonInTheErrorLog)
{
    const RefusalCase &refusal = GetParam();
    TempFolder project;
    host::EditorOptions options;
    options.reported_version = refusal.version;
    options.hidden_functions = refusal.hidden_functions;
    host::Editor editor(with_project(options, project.path()));

    // load_library is expected to throw, so the test goes on to inspect what the editor kept.
    EXPECT_THROW(editor.load_library(test_extension_path, "test_extension_init"), host::LoadError);

    const std::vector<host::OutputRecord> output = editor.take_output();
    // One record, not one per problem, even when both the version and a function fail.
    ASSERT_EQ(output.size(), 1U);
    EXPECT_EQ(output[0].type, host::OutputType::error);
    ASSERT_TRUE(output[0].location.has_value());
    EXPECT_EQ(output[0].location->function, "init");
    for (const std::string &part : refusal.reason_parts) {
        EXPECT_NE(output[0].text.find(part), std::string::npos) << output[0].text << "\nlacks: " << part;
    }
    EXPECT_TRUE(editor.registered_classes().empty());
    for (const host::JournalEvent &event : editor.journal()) {
        EXPECT_NE(event.kind, host::JournalKind::initialize);
    }
}

// The cases are: an older minor version, an older major version, an older version that also hides
// a function (only the version text is required), and one or two hidden functions, where the
// wording goes from singular to plural. The last case hides the version function itself.
INSTANTIATE_TEST_SUITE_P(
    Editors, InitRefusal,
    ::testing::Values(
        RefusalCase{"OlderMinor", {4, 2, 9}, {}, {"needs version 4.3 or newer", "offers 4.2.9", "not loaded"}},
        RefusalCase{"OlderMajor", {3, 9, 0}, {}, {"needs version 4.3 or newer", "offers 3.9.0"}},
        RefusalCase{"OlderAndIncomplete", {4, 1, 0}, {"array_insert"}, {"offers 4.1.0"}},
        RefusalCase{"LacksOneFunction",
                    {},
                    {"object_set_instance_binding"},
                    {"function \"object_set_instance_binding\"", "does not offer", "not loaded"}},
        RefusalCase{"LacksTwoFunctions",
                    {},
                    {"mem_alloc", "classdb_unregister_extension_class"},
                    {"functions \"mem_alloc\", \"classdb_unregister_extension_class\""}},
        RefusalCase{"LacksTheVersionFunction", {}, {"get_kelvo_version"}, {"\"get_kelvo_version\""}}),
    [](const ::testing::TestParamInfo<RefusalCase> &p_info) { return std::string(p_info.param.name); });

// A minor version one above the compiled KX_INTERFACE_VERSION is still loaded with its classes, so
// the check does not demand an exact match.
TEST(InitAcceptance, ANewerMinorVersionIsAccepted)
{
    host::EditorOptions options;
    options.reported_version = {KX_INTERFACE_VERSION_MAJOR, KX_INTERFACE_VERSION_MINOR + 1, 0};
    ExtensionSession session(options);
    EXPECT_TRUE(session.library().loaded());
    EXPECT_TRUE(session.editor().find_class("TestVCS").has_value());
}

// With print_error hidden the refusal cannot reach the error log. The reason is expected on
// standard error, and the editor's output must stay empty.
TEST(InitRefusalWithoutErrorLog, TheReasonGoesToStandardError)
{
    TempFolder project;
    host::EditorOptions options;
    options.hidden_functions = {"print_error"};
    host::Editor editor(with_project(options, project.path()));

    ::testing::internal::CaptureStderr();
    EXPECT_THROW(editor.load_library(test_extension_path, "test_extension_init"), host::LoadError);
    const std::string stderr_text = ::testing::internal::GetCapturedStderr();

    EXPECT_NE(stderr_text.find("function \"print_error\""), std::string::npos) << stderr_text;
    EXPECT_TRUE(editor.take_output().empty());
}

} // namespace
} // namespace kelvo::bindings_test
