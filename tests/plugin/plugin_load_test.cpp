// Loading the real plugin into the stand-in editor: the entry, the levels, the
// TLS set-up that must succeed before GitPlugin is registered, and unloading.
#include "plugin_session.h"

#include <gtest/gtest.h>

#include <kx/kx_extension.h>

#include <algorithm>

namespace {

using kelvo::host::JournalEvent;
using kelvo::host::JournalKind;
using kelvo::host::OutputRecord;
using kelvo::test::located_error;
using kelvo::test::PluginSession;
using kelvo::test::SessionOptions;

// Source paths that the expected located errors name. Each must match the path the plugin reports,
// or the errors compare unequal.
constexpr const char *kxlibrary_source = "kelvo-git-plugin/src/kxlibrary";
constexpr const char *platform_source = "kelvo-git-plugin/src/std_mbedtls_platform";

// The one error the library's initializer pushes when the TLS set-up fails, located in
// initialize_git_plugin_module. FailingEntropy expects it right after the entropy function's own
// error.
OutputRecord ssl_setup_failure()
{
    return located_error("GitPlugin: Failed to initialize SSL library", "initialize_git_plugin_module",
                         kxlibrary_source, 18);
}

// Renders each journal event as text, in the order the editor recorded it, so a whole sequence of
// load events can be checked with one comparison.
std::vector<std::string> journal_texts(const kelvo::host::Editor &editor)
{
    std::vector<std::string> texts;
    for (const JournalEvent &event : editor.journal()) {
        texts.push_back(kelvo::host::to_string(event));
    }
    return texts;
}

// Loads the library but creates no GitPlugin object, so the journal and output hold only what
// loading did. The editor options are taken by value and moved in, which lets FailingEntropy pass
// its faults.
SessionOptions without_plugin_object(kelvo::host::EditorOptions editor = {})
{
    return SessionOptions{.editor = std::move(editor), .create_plugin = false};
}

TEST(PluginLoad, AsksForTheEditorLevelAndRegistersGitPluginThere)
{
    KELVO_NEEDS_EDITOR_IN_PROCESS();
    PluginSession session(without_plugin_object());

    const KXInitialization &record = session.library().initialization();
    EXPECT_EQ(record.minimum_initialization_level, KX_INITIALIZATION_EDITOR);
    EXPECT_NE(record.initialize, nullptr);
    EXPECT_NE(record.deinitialize, nullptr);

    // Exactly two events, in this order: registration happens inside the initialize call, and
    // nothing else is journaled.
    EXPECT_EQ(journal_texts(session.editor()),
              (std::vector<std::string>{"initialize 3", "register_class GitPlugin : EditorVCSInterface"}));
    EXPECT_TRUE(session.take_output().empty());
}

TEST(PluginLoad, RegistersAPlainExposedClassWithTheClassNameAsUserData)
{
    KELVO_NEEDS_EDITOR_IN_PROCESS();
    PluginSession session(without_plugin_object());
    const std::optional<kelvo::host::RegisteredClass> git_plugin = session.editor().find_class("GitPlugin");
    ASSERT_TRUE(git_plugin.has_value());
    EXPECT_EQ(git_plugin->parent, "EditorVCSInterface");
    EXPECT_EQ(git_plugin->library, session.library().token());

    // The class is plain: not virtual, abstract or runtime, but exposed. It has instance create,
    // free and recreate callbacks and a virtual lookup, and no reference-count, virtual-call-data
    // or RID callbacks.
    const KXClassCreationInfo3 &info = git_plugin->info;
    EXPECT_EQ(info.is_virtual, 0);
    EXPECT_EQ(info.is_abstract, 0);
    EXPECT_EQ(info.is_exposed, 1);
    EXPECT_EQ(info.is_runtime, 0);
    EXPECT_NE(info.create_instance_func, nullptr);
    EXPECT_NE(info.free_instance_func, nullptr);
    EXPECT_NE(info.recreate_instance_func, nullptr);
    EXPECT_NE(info.get_virtual_func, nullptr);
    EXPECT_EQ(info.reference_func, nullptr);
    EXPECT_EQ(info.unreference_func, nullptr);
    EXPECT_EQ(info.get_virtual_call_data_func, nullptr);
    EXPECT_EQ(info.call_virtual_with_data_func, nullptr);
    EXPECT_EQ(info.get_rid_func, nullptr);
    EXPECT_NE(info.class_userdata, nullptr);
}

TEST(PluginLoad, BindsTheTwentyThreeOperationsAndNothingElse)
{
    KELVO_NEEDS_EDITOR_IN_PROCESS();
    PluginSession session(without_plugin_object());
    // Each operation in the host's VCS list must resolve to a virtual. The two names below, one
    // absent from that list and one that is not an operation, must resolve to nothing.
    for (const kelvo::host::OperationSignature &operation : kelvo::host::vcs_operations()) {
        EXPECT_NE(session.editor().get_virtual("GitPlugin", operation.name), nullptr) << operation.name;
    }
    EXPECT_EQ(session.editor().get_virtual("GitPlugin", "_get_diffs"), nullptr);
    EXPECT_EQ(session.editor().get_virtual("GitPlugin", "check_git_result"), nullptr);
}

TEST(PluginLoad, AGitPluginObjectNamesItsClassAndIdInItsText)
{
    KELVO_NEEDS_EDITOR_IN_PROCESS();
    PluginSession session(without_plugin_object());
    // Fixing the next id makes the object's text predictable: "<GitPlugin#42>".
    session.editor().set_next_instance_id(42);
    const kelvo::host::Instance plugin = session.editor().create_instance("GitPlugin");
    EXPECT_EQ(plugin.class_name(), "GitPlugin");
    EXPECT_EQ(plugin.to_string(), "<GitPlugin#42>");
}

// The editor only calls the levels at or above the minimum, so the lower ones
// are driven here through the record directly: nothing may happen at them.
TEST(PluginLoad, LevelsBelowTheEditorLevelDoNothing)
{
    KELVO_NEEDS_EDITOR_IN_PROCESS();
    PluginSession session(without_plugin_object());
    // The record is copied before the journal is cleared, so the journal afterwards holds only
    // what these lower-level calls add. Each level gets an initialize followed by a deinitialize.
    const KXInitialization record = session.library().initialization();
    session.editor().clear_journal();

    for (const KXInitializationLevel level : {KX_INITIALIZATION_CORE, KX_INITIALIZATION_SERVERS, KX_INITIALIZATION_SCENE}) {
        record.initialize(record.userdata, level);
        record.deinitialize(record.userdata, level);
    }

    EXPECT_TRUE(session.editor().journal().empty());
    EXPECT_TRUE(session.take_output().empty());
    EXPECT_TRUE(session.editor().find_class("GitPlugin").has_value());
    // And the class still works: nothing was torn down.
    EXPECT_EQ(session.editor().create_instance("GitPlugin").call("_get_vcs_name", {}).to_text(), "Git");
}

TEST(PluginLoad, UnloadingUnregistersGitPluginAtTheEditorLevel)
{
    KELVO_NEEDS_EDITOR_IN_PROCESS();
    PluginSession session(without_plugin_object());
    // Clearing first leaves only the unload's own events to compare.
    session.editor().clear_journal();
    session.unload();
    EXPECT_EQ(journal_texts(session.editor()),
              (std::vector<std::string>{"deinitialize 3", "unregister_class GitPlugin"}));
    EXPECT_FALSE(session.editor().find_class("GitPlugin").has_value());
    EXPECT_TRUE(session.take_output().empty());
}

// An object freed while it still holds a start of libgit2 leaves libgit2
// started (only _shut_down shuts it down); the library ends it at unload, so
// nothing of libgit2 outlives the library (LeakSanitizer checks this in the
// sanitizer build) and the unload itself runs cleanly.
TEST(PluginLoad, UnloadsCleanlyAfterAnObjectFreedWithoutShutDown)
{
    KELVO_NEEDS_EDITOR_IN_PROCESS();
    PluginSession session;
    // Both the session's object and a second one start libgit2. The second is freed with no
    // _shut_down, so a start is still held when the library unloads.
    ASSERT_EQ(session.call("_initialize", session.project_dir().string()).result, kelvo::host::Value(true));
    kelvo::host::Instance second = session.editor().create_instance("GitPlugin");
    ASSERT_EQ(second.call("_initialize", {kelvo::host::Value::text(session.project_dir().string())}),
              kelvo::host::Value(true));
    second.free();
    // Discards the output of the set-up calls, so the final check sees only what unloading
    // printed.
    session.take_output();
    session.unload();
    const std::vector<std::string> journal = journal_texts(session.editor());
    // The journal also holds events from before the unload. The size check keeps the end-minus-two
    // iterators in range before the last two events are compared.
    ASSERT_GE(journal.size(), 2U);
    EXPECT_EQ(std::vector<std::string>(journal.end() - 2, journal.end()),
              (std::vector<std::string>{"deinitialize 3", "unregister_class GitPlugin"}));
    EXPECT_TRUE(session.take_output().empty());
}

// One way the editor's entropy can fail. If os_singleton is false, the editor has no OS singleton.
// entropy_size_delta is added to the byte count the editor hands back: -1 returns one byte fewer
// than asked, which trips the size condition in wrong_count. entropy_error is the first error
// expected.
struct EntropyFault {
    const char *name;
    bool os_singleton;
    std::int64_t entropy_size_delta;
    OutputRecord entropy_error;
};

class FailingEntropy : public testing::TestWithParam<EntropyFault> {};

// PSA crypto seeds its generator from the editor's entropy inside the
// initializer; when that fails, the entropy function's own error comes first,
// then the one set-up error, and GitPlugin is never registered.
TEST_P(FailingEntropy, FailsTheSetUpAndRegistersNothing)
{
    KELVO_NEEDS_EDITOR_IN_PROCESS();
    const EntropyFault &fault = GetParam();
    kelvo::host::EditorOptions editor;
    editor.os_singleton = fault.os_singleton;
    editor.entropy_size_delta = fault.entropy_size_delta;
    PluginSession session(without_plugin_object(std::move(editor)));

    EXPECT_EQ(session.take_output(), (std::vector<OutputRecord>{fault.entropy_error, ssl_setup_failure()}));
    // Only the initialize is journaled: a failed TLS set-up stops before registration, so creating
    // the class afterwards throws.
    EXPECT_EQ(journal_texts(session.editor()), (std::vector<std::string>{"initialize 3"}));
    EXPECT_FALSE(session.editor().find_class("GitPlugin").has_value());
    EXPECT_THROW((void)session.editor().create_instance("GitPlugin"), kelvo::host::CallError);

    // The terminator still runs at unload, on the hooks the failed set-up left.
    session.editor().clear_journal();
    session.unload();
    EXPECT_EQ(journal_texts(session.editor()), (std::vector<std::string>{"deinitialize 3"}));
    EXPECT_TRUE(session.take_output().empty());
}

// The errors the entropy hook reports from mbedtls_hardware_poll: one when the OS singleton is
// missing, one when the byte count differs from the size asked for.
const OutputRecord missing_os = located_error("Parameter \"OS::get_singleton()\" is null.", "mbedtls_hardware_poll",
                                              platform_source, 49);
const OutputRecord wrong_count = located_error("Condition \"rnd.size() != p_output_size\" is true. Returning: -1",
                                               "mbedtls_hardware_poll", platform_source, 51);

// The name generator returns each fault's name, so a failing case shows as, for example,
// Faults/FailingEntropy.FailsTheSetUpAndRegistersNothing/OneByteShort.
INSTANTIATE_TEST_SUITE_P(Faults, FailingEntropy,
                         testing::Values(EntropyFault{"NoOsSingleton", false, 0, missing_os},
                                         EntropyFault{"OneByteShort", true, -1, wrong_count},
                                         EntropyFault{"OneByteTooMany", true, 1, wrong_count},
                                         EntropyFault{"NoBytesAtAll", true, -1000, wrong_count}),
                         [](const testing::TestParamInfo<EntropyFault> &test) { return test.param.name; });

} // namespace
