// Loading libraries and driving their classes as the editor does, with the
// test extension built on the binding library.
#include "support/editor_fixture.hpp"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <set>
#include <thread>

namespace {

using kelvo::host::CallError;
using kelvo::host::Instance;
using kelvo::host::JournalKind;
using kelvo::host::LoadError;
using kelvo::host::OutputType;
using kelvo::host::Value;
using kelvo::host::test::EditorTest;
using kelvo::host::test::TempFolder;
using kelvo::host::test::test_extension_path;

// The entry symbol the test extension exports for a normal load.
constexpr const char *entry = "test_extension_init";

class LoadingTest : public EditorTest {
protected:
    // The journal's events of these kinds, as text.
    std::vector<std::string> journal_of(std::set<JournalKind> kinds) {
        // Keeps the journal's order and turns each matching event into text such as "initialize 2"
        // or "register_class OtherVCS : EditorVCSInterface", the forms the tests compare against.
        std::vector<std::string> texts;
        for (const auto &event : editor().journal()) {
            if (kinds.contains(event.kind)) {
                texts.push_back(to_string(event));
            }
        }
        return texts;
    }

    // Takes the output, which empties it, and keeps only each record's text.
    std::vector<std::string> printed() {
        std::vector<std::string> texts;
        for (const auto &record : editor().take_output()) {
            texts.push_back(record.text);
        }
        return texts;
    }
};

// Index of the first exact match, or -1 when absent. A missing text therefore sorts before
// everything in EXPECT_LT checks, so tests that could meet a missing entry check it separately.
std::ptrdiff_t position(const std::vector<std::string> &texts, const std::string &text) {
    const auto found = std::find(texts.begin(), texts.end(), text);
    return found == texts.end() ? -1 : found - texts.begin();
}

TEST_F(LoadingTest, AMissingLibraryIsAClearError) {
    const TempFolder folder;
    try {
        // The folder is empty, so the path names no file at all.
        editor().load_library(folder / "libmissing.so", entry);
        FAIL() << "loaded a missing library";
    } catch (const LoadError &error) {
        // The message must include the full path that failed, so a user can see which file was
        // looked for.
        EXPECT_NE(std::string(error.what()).find("Cannot load the library \"" + (folder / "libmissing.so").string()),
                  std::string::npos)
            << error.what();
    }
}

TEST_F(LoadingTest, AFileThatIsNoLibraryIsAClearError) {
    const TempFolder folder;
    // A plain-text file with a library's name must still be refused with LoadError rather than
    // loaded.
    kelvo::host::test::write_file(folder / "libfake.so", "not an ELF file");
    EXPECT_THROW(editor().load_library(folder / "libfake.so", entry), LoadError);
}

TEST_F(LoadingTest, AMissingEntryIsAClearError) {
    try {
        // The library itself is valid here; only the entry symbol is missing, and the message
        // names it.
        editor().load_library(test_extension_path(), "no_such_entry");
        FAIL() << "found an entry that does not exist";
    } catch (const LoadError &error) {
        EXPECT_NE(std::string(error.what()).find("has no entry function \"no_such_entry\""), std::string::npos)
            << error.what();
    }
}

// name becomes the test's name, options restart the editor, and reason_mentions is text the
// extension's error must contain.
struct RefusalCase {
    const char *name;
    kelvo::host::EditorOptions options;
    const char *reason_mentions;
};

class EntryRefusal : public LoadingTest, public testing::WithParamInterface<RefusalCase> {};

// Under these options the extension's entry answers false. The load must throw, and no level may
// be initialised and no class registered before the refusal.
TEST_P(EntryRefusal, AnEntryThatAnswersFalseIsAClearErrorAndInitializesNothing) {
    start_editor(GetParam().options);
    EXPECT_THROW(editor().load_library(test_extension_path(), entry), LoadError);
    EXPECT_TRUE(journal_of({JournalKind::initialize, JournalKind::register_class}).empty());
    const auto output = editor().take_output();
    ASSERT_FALSE(output.empty()) << "the extension says why";
    EXPECT_EQ(output.back().type, OutputType::error);
    // Only the last record is checked, because it is the extension's explanation; earlier records
    // may come before it.
    EXPECT_NE(output.back().text.find(GetParam().reason_mentions), std::string::npos) << output.back().text;
}

// older_editor reports 4.2.0, which the extension refuses, naming "4.2"; missing_function hides
// array_insert, and the extension names that function.
INSTANTIATE_TEST_SUITE_P(Table, EntryRefusal,
                         testing::Values(RefusalCase{"older_editor", {.reported_version = {4, 2, 0}}, "4.2"},
                                         RefusalCase{"missing_function",
                                                     {.hidden_functions = {"array_insert"}},
                                                     "array_insert"}),
                         [](const auto &param_info) { return std::string(param_info.param.name); });

TEST_F(LoadingTest, InitializesLevelsUpwardAndDeinitializesThemDownward) {
    {
        // The block scope ends the library's life at its closing brace, which is what triggers the
        // deinitialisation checked below.
        auto library = editor().load_library(test_extension_path(), entry);
        EXPECT_TRUE(library.loaded());
        EXPECT_EQ(library.initialization().minimum_initialization_level, KX_INITIALIZATION_CORE);
    }
    // Levels 0 to 3 are entered going up and left going down in reverse, so each level is torn
    // down before the levels it was built on.
    const auto levels = journal_of({JournalKind::initialize, JournalKind::deinitialize});
    EXPECT_EQ(levels, (std::vector<std::string>{"initialize 0", "initialize 1", "initialize 2", "initialize 3",
                                                "deinitialize 3", "deinitialize 2", "deinitialize 1",
                                                "deinitialize 0"}));
    const auto events =
        journal_of({JournalKind::initialize, JournalKind::deinitialize, JournalKind::register_class,
                    JournalKind::unregister_class});
    // Each level's classes are registered within it and unregistered within
    // its deinitialization.
    EXPECT_LT(position(events, "initialize 2"), position(events, "register_class OtherVCS : EditorVCSInterface"));
    // OtherVCS is registered while level 2 is being initialised, before level 3 starts, and
    // DerivedVCS only after level 3 starts.
    EXPECT_LT(position(events, "register_class OtherVCS : EditorVCSInterface"), position(events, "initialize 3"));
    EXPECT_LT(position(events, "initialize 3"), position(events, "register_class DerivedVCS : TestVCS"));
    // TestVCS is unregistered between the deinitialisation of levels 3 and 2, and OtherVCS only
    // after level 2's, mirroring the order of registration.
    EXPECT_LT(position(events, "deinitialize 3"), position(events, "unregister_class TestVCS"));
    EXPECT_LT(position(events, "unregister_class TestVCS"), position(events, "deinitialize 2"));
    EXPECT_LT(position(events, "deinitialize 2"), position(events, "unregister_class OtherVCS"));
    EXPECT_TRUE(editor().registered_classes().empty());
}

TEST_F(LoadingTest, OnlyLevelsFromTheRequestedMinimumAreInitialized) {
    { auto library = editor().load_library(test_extension_path(), "test_extension_init_twice"); }
    EXPECT_EQ(journal_of({JournalKind::initialize, JournalKind::deinitialize}),
              (std::vector<std::string>{"initialize 3", "deinitialize 3"}));
    // Both registrations reach the editor's journal; the host does not drop the duplicate.
    EXPECT_EQ(journal_of({JournalKind::register_class}),
              (std::vector<std::string>{"register_class TestVCS : EditorVCSInterface",
                                        "register_class TestVCS : EditorVCSInterface"}))
        << "a second registration reaches the editor and replaces the first";
}

TEST_F(LoadingTest, KeepsACopyOfEachClassRecordWithItsParentAndLibrary) {
    auto library = editor().load_library(test_extension_path(), entry);
    // find_class returns the editor's own copy of the registration, recording the parent's name
    // and the token of the library that registered it.
    const auto registered = editor().find_class("DerivedVCS");
    ASSERT_TRUE(registered.has_value());
    EXPECT_EQ(registered->parent, "TestVCS");
    EXPECT_EQ(registered->library, library.token());
    EXPECT_NE(registered->info.create_instance_func, nullptr);
    EXPECT_NE(registered->info.free_instance_func, nullptr);
    // GitPlugin was never registered by the test extension, so there is no record.
    EXPECT_FALSE(editor().find_class("GitPlugin").has_value());
}

class InstanceTest : public LoadingTest {
protected:
    void SetUp() override {
        LoadingTest::SetUp();
        // Each test in this fixture starts with the library loaded. Output and journal are then
        // emptied so the checks see only what the test itself causes.
        library_.emplace(editor().load_library(test_extension_path(), entry));
        editor().take_output();
        editor().clear_journal();
    }
    void TearDown() override {
        // Unloads the library before the base fixture's teardown runs.
        library_.reset();
        LoadingTest::TearDown();
    }
    // Optional so it can be emplaced after the base fixture's SetUp and released explicitly in
    // TearDown.
    std::optional<kelvo::host::LoadedLibrary> library_;
};

TEST_F(InstanceTest, CallsOperationsByNameWithTheirArgumentsConverted) {
    Instance vcs = editor().create_instance("TestVCS");
    // call resolves the operation by name and converts the Value arguments to the extension's
    // parameter types. _push returns nothing, so its result is nil.
    EXPECT_EQ(vcs.call("_get_vcs_name"), Value::text("TestVCS"));
    EXPECT_EQ(vcs.call("_initialize", {Value::text("accept")}), Value(true));
    EXPECT_EQ(vcs.call("_initialize", {Value::text("refuse")}), Value(false));
    EXPECT_TRUE(vcs.call("_push", {Value::text("origin"), Value(std::int64_t{2})}).is_nil());
    const Value diff = vcs.call("_get_diff", {Value::text("x"), Value(std::int64_t{4294967297})});
    EXPECT_EQ(diff.to_json(), nlohmann::ordered_json::parse(R"([{"new_path": "x", "old_path": "old/x", "hunks": [
        {"old_start": 1, "new_start": 2, "old_lines": 3, "new_lines": 4, "lines": [
          {"new_line": 5, "old_line": -1, "content": "+added", "status": "+"}]}]}])"));
    // The returned list is an Array typed to Dictionary, not a plain Array of dictionaries.
    EXPECT_EQ(diff.as<kelvo::host::Array>().element_type(), KX_VARIANT_TYPE_DICTIONARY);
    // Each line is printed by the extension when an operation reaches it; _get_vcs_name prints
    // nothing, and _push's second argument of 2 shows up as "force".
    EXPECT_EQ(printed(), (std::vector<std::string>{"_initialize|accept", "_initialize|refuse", "_push|origin|force",
                                                   "_get_diff|x|1"}));
}

TEST_F(InstanceTest, RefusesUnknownOperationsAndWrongArguments) {
    Instance vcs = editor().create_instance("TestVCS");
    // Each refusal throws CallError before the extension runs: an unknown name, too few arguments,
    // a String where an integer is expected, and 256 for _push's second argument.
    EXPECT_THROW(vcs.call("_no_such_operation"), CallError);
    EXPECT_THROW(vcs.call("_get_diff", {Value::text("x")}), CallError);
    EXPECT_THROW(vcs.call("_get_diff", {Value::text("x"), Value::text("1")}), CallError);
    EXPECT_THROW(vcs.call("_push", {Value::text("origin"), Value(std::int64_t{256})}), CallError);
    EXPECT_TRUE(printed().empty()) << "nothing reached the extension";
}

TEST_F(InstanceTest, AnswersTheAdapterForAKnownNameAndNullOtherwise) {
    Instance vcs = editor().create_instance("TestVCS");
    EXPECT_NE(vcs.get_virtual("_get_diff"), nullptr);
    EXPECT_EQ(vcs.get_virtual("_not_an_operation"), nullptr);
    // The editor-level lookup by class name also finds operations declared on a parent, while an
    // unknown class throws instead of answering null.
    EXPECT_NE(editor().get_virtual("DerivedVCS", "_get_diff"), nullptr) << "inherited from its parent";
    EXPECT_THROW(editor().get_virtual("NoSuchClass", "_get_diff"), CallError);
}

TEST_F(InstanceTest, CreatesAndFreesThroughTheClassCallbacks) {
    // Fixing the id makes the journal lines below predictable.
    editor().set_next_instance_id(42);
    KXObjectID id = 0;
    {
        Instance vcs = editor().create_instance("TestVCS");
        id = vcs.id();
        EXPECT_EQ(id, 42U);
        EXPECT_EQ(vcs.class_name(), "TestVCS");
        EXPECT_EQ(vcs.to_string(), "<TestVCS#42>");
    }
    // Creation runs in this order: the host builds the underlying EditorVCSInterface object,
    // attaches the instance, then calls the class's create callback. Leaving the scope frees the
    // extension instance before destroying the object.
    EXPECT_EQ(journal_of({JournalKind::construct_object, JournalKind::set_instance, JournalKind::create_instance,
                          JournalKind::free_instance, JournalKind::destroy_object}),
              (std::vector<std::string>{"construct_object EditorVCSInterface #42", "set_instance TestVCS #42",
                                        "create_instance TestVCS #42", "free_instance TestVCS #42",
                                        "destroy_object EditorVCSInterface #42"}));
    // Back to the two objects present before the instance was made.
    EXPECT_EQ(editor().object_count(), 2U);
}

TEST_F(InstanceTest, RecreatesAnInstanceOnTheSameObject) {
    Instance vcs = editor().create_instance("TestVCS");
    const KXObjectPtr object = vcs.object();
    editor().clear_journal();
    // Frees the extension-side instance and builds a new one on the same object; the object
    // pointer and id stay the same.
    vcs.recreate();
    EXPECT_EQ(vcs.object(), object);
    EXPECT_NE(vcs.extension_instance(), nullptr);
    const std::string id = " #" + std::to_string(vcs.id());
    EXPECT_EQ(journal_of({JournalKind::free_instance, JournalKind::set_instance, JournalKind::recreate_instance}),
              (std::vector<std::string>{"free_instance TestVCS" + id, "set_instance TestVCS" + id,
                                        "recreate_instance TestVCS" + id}));
    // The recreated instance must still answer calls.
    EXPECT_EQ(vcs.call("_get_vcs_name"), Value::text("TestVCS"));
}

TEST_F(InstanceTest, MakesInstancesOnSeveralThreadsAtOnce) {
    constexpr int thread_count = 8;
    // One optional slot per thread; each thread emplaces only into its own slot, so no two threads
    // write the same element.
    std::vector<std::optional<Instance>> instances(thread_count);
    std::vector<std::thread> threads;
    for (int t = 0; t < thread_count; ++t) {
        threads.emplace_back([this, &instances, t] {
            instances[static_cast<std::size_t>(t)].emplace(
                editor().create_instance(t % 2 == 0 ? "TestVCS" : "OtherVCS"));
        });
    }
    for (auto &thread : threads) {
        thread.join();
    }
    std::set<KXObjectID> ids;
    for (int t = 0; t < thread_count; ++t) {
        auto &instance = *instances[static_cast<std::size_t>(t)];
        const char *expected = t % 2 == 0 ? "TestVCS" : "OtherVCS";
        EXPECT_EQ(instance.class_name(), expected);
        EXPECT_EQ(instance.call("_get_vcs_name"), Value::text(t % 2 == 0 ? "TestVCS" : "OtherVCS"));
        ids.insert(instance.id());
    }
    // Eight different ids show that concurrent creation never handed out an id twice.
    EXPECT_EQ(ids.size(), static_cast<std::size_t>(thread_count));
}

TEST_F(InstanceTest, AnInstanceOutlivingItsLibrarysUnloadIsStillFreed) {
    Instance vcs = editor().create_instance("TestVCS");
    const std::string freed = "free_instance TestVCS #" + std::to_string(vcs.id());
    // Unloading with an instance still alive unregisters its class, so the class can no longer be
    // found.
    library_->unload();
    EXPECT_FALSE(editor().find_class("TestVCS").has_value());
    // The instance is still freed through its class's callback, and that happens after the
    // unregistration.
    vcs.free();
    const auto events = journal_of({JournalKind::unregister_class, JournalKind::free_instance});
    // Checked first because a missing entry would give -1, and -1 would pass the ordering check
    // below.
    EXPECT_GE(position(events, "unregister_class TestVCS"), 0);
    EXPECT_LT(position(events, "unregister_class TestVCS"), position(events, freed));
}

TEST_F(InstanceTest, AnUnknownClassIsAClearError) {
    // GitPlugin is not registered, so creation throws CallError.
    EXPECT_THROW(editor().create_instance("GitPlugin"), CallError);
}

} // namespace
