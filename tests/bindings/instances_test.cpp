// Extension instances as the editor builds, rebuilds, describes and ends
// them, including on several threads at once.
#include "extension_session.hpp"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace kelvo::bindings_test {
namespace {

using host::JournalEvent;
using host::JournalKind;

// Renders each journal event as text for failure messages.
std::vector<std::string> journal_lines(host::Editor &p_editor)
{
    std::vector<std::string> lines;
    for (const JournalEvent &event : p_editor.journal()) {
        lines.push_back(host::to_string(event));
    }
    return lines;
}

TEST(Instances, CreationBuildsTheParentObjectAndAttachesTheInstanceUnderItsClass)
{
    ExtensionSession session;
    // Journal and output are drained so that only this creation's events are counted. Fixing the
    // next id at 500 lets every event's object_id be compared.
    session.editor().clear_journal();
    session.editor().take_output();
    session.editor().set_next_instance_id(500);

    host::Instance instance = session.editor().create_instance("TestVCS");

    const std::vector<JournalEvent> events = session.editor().journal();
    // Exactly four events in this order: the parent EditorVCSInterface object is constructed, the
    // TestVCS instance is attached, its binding is set, and the creation is recorded.
    ASSERT_EQ(events.size(), 4U) << ::testing::PrintToString(journal_lines(session.editor()));
    EXPECT_EQ(events[0].kind, JournalKind::construct_object);
    EXPECT_EQ(events[0].class_name, "EditorVCSInterface");
    EXPECT_EQ(events[1].kind, JournalKind::set_instance);
    EXPECT_EQ(events[1].class_name, "TestVCS");
    EXPECT_EQ(events[2].kind, JournalKind::set_instance_binding);
    EXPECT_EQ(events[3].kind, JournalKind::create_instance);
    for (const JournalEvent &event : events) {
        EXPECT_EQ(event.object_id, 500U);
    }
    EXPECT_EQ(instance.class_name(), "TestVCS");
    EXPECT_NE(instance.extension_instance(), nullptr);
    // The post-initialization notification is ignored: nothing is shown.
    EXPECT_TRUE(session.editor().take_output().empty());
}

// Recreation reuses the object and its id. No construct_object may appear, a set_instance for
// TestVCS on the same id must appear, and the rebuilt instance must still answer operations.
TEST(Instances, RecreationBuildsANewInstanceOnTheSameObject)
{
    ExtensionSession session;
    host::Instance instance = session.editor().create_instance("TestVCS");
    const KXObjectPtr object = instance.object();
    const KXObjectID id = instance.id();
    // Cleared after creation so that the journal holds only recreation's events.
    session.editor().clear_journal();

    instance.recreate();

    EXPECT_EQ(instance.object(), object);
    EXPECT_EQ(instance.id(), id);
    EXPECT_EQ(instance.class_name(), "TestVCS");
    for (const JournalEvent &event : session.editor().journal()) {
        EXPECT_NE(event.kind, JournalKind::construct_object) << host::to_string(event);
    }
    // Searches the whole journal, because the position of the set_instance event among
    // recreation's events is not fixed here.
    bool attached = false;
    for (const JournalEvent &event : session.editor().journal()) {
        attached = attached || (event.kind == JournalKind::set_instance && event.class_name == "TestVCS" &&
                                event.object_id == id);
    }
    EXPECT_TRUE(attached) << ::testing::PrintToString(journal_lines(session.editor()));
    // A real operation call after recreation shows the new instance is wired to the class's
    // operations.
    EXPECT_EQ(instance.call("_checkout_branch", {host::Value::text("main")}), host::Value(true));
}

// The class's free hook, called directly with a null instance, must change neither the object
// count nor the journal nor the output.
TEST(Instances, FreeingANullInstanceDoesNothing)
{
    ExtensionSession session;
    const auto registered = session.editor().find_class("TestVCS");
    ASSERT_TRUE(registered.has_value());
    const size_t objects = session.editor().object_count();
    session.editor().clear_journal();
    session.editor().take_output();

    registered->info.free_instance_func(registered->info.class_userdata, nullptr);

    EXPECT_EQ(session.editor().object_count(), objects);
    EXPECT_TRUE(session.editor().journal().empty());
    EXPECT_TRUE(session.editor().take_output().empty());
}

// The text has the form <Class#id>. The derived instance's id is read back because the editor
// assigns it after 42.
TEST(Instances, ToStringNamesTheClassAndTheInstanceId)
{
    ExtensionSession session;
    session.editor().set_next_instance_id(42);
    host::Instance instance = session.editor().create_instance("TestVCS");
    EXPECT_EQ(instance.to_string(), "<TestVCS#42>");

    host::Instance derived = session.editor().create_instance("DerivedVCS");
    EXPECT_EQ(derived.to_string(), "<DerivedVCS#" + std::to_string(derived.id()) + ">");
}

// Sentinels on both out-parameters show that a null instance writes neither valid nor out.
TEST(Instances, ToStringOfANullInstanceWritesNothing)
{
    ExtensionSession session;
    const auto registered = session.editor().find_class("TestVCS");
    ASSERT_TRUE(registered.has_value());
    KXBool valid = 0;
    // Sentinel text; any write by the hook would replace it.
    host::String out(U"untouched");

    registered->info.to_string_func(nullptr, &valid, &out);

    EXPECT_EQ(valid, 0);
    EXPECT_EQ(out.utf8(), "untouched");
}

// A hint value, and the class name that validate_property must leave in the record under that
// hint.
struct PropertyCase {
    const char *name;
    uint32_t hint;
    const char *expected_class_name;

    friend void PrintTo(const PropertyCase &p_case, std::ostream *p_out) { *p_out << p_case.name; }
};

class ValidateProperty : public ::testing::TestWithParam<PropertyCase> {};

// Only the class name may change, and only to the hint string Texture2D under the resource-type
// hint. The hook answers 1, and type, name, hint, hint string and usage 6 come back as given.
TEST_P(ValidateProperty, WritesTheRecordBackAndTakesTheClassFromAResourceHint)
{
    const PropertyCase &property = GetParam();
    ExtensionSession session;
    host::Instance instance = session.editor().create_instance("TestVCS");
    const auto &info = instance.registered_class().info;

    host::StringName name("texture");
    host::StringName class_name("Resource");
    host::String hint_string(U"Texture2D");
    // Fields in order: variant type, name, class name Resource, this case's hint, hint string
    // Texture2D, and usage 6.
    KXPropertyInfo record{KX_VARIANT_TYPE_OBJECT, &name, &class_name, property.hint, &hint_string, 6};

    EXPECT_EQ(info.validate_property_func(instance.extension_instance(), &record), 1);

    EXPECT_EQ(record.type, KX_VARIANT_TYPE_OBJECT);
    EXPECT_EQ(record.name, &name);
    EXPECT_EQ(name.utf8(), "texture");
    EXPECT_EQ(class_name.utf8(), property.expected_class_name);
    EXPECT_EQ(record.hint, property.hint);
    EXPECT_EQ(hint_string.utf8(), "Texture2D");
    EXPECT_EQ(record.usage, 6U);
}

// Under the resource-type hint, Resource becomes Texture2D. With no hint or with another hint
// value, Resource is kept.
INSTANTIATE_TEST_SUITE_P(Hints, ValidateProperty,
                         ::testing::Values(PropertyCase{"ResourceType", KX_PROPERTY_HINT_RESOURCE_TYPE, "Texture2D"},
                                           PropertyCase{"NoHint", 0, "Resource"},
                                           PropertyCase{"OtherHint", 18, "Resource"}),
                         [](const ::testing::TestParamInfo<PropertyCase> &p_info) {
                             return std::string(p_info.param.name);
                         });

// With a null instance the hook answers 0 and keeps Resource, even under the hint that would
// rewrite it.
TEST(Instances, ValidatePropertyOfANullInstanceAnswersFalseAndTouchesNothing)
{
    ExtensionSession session;
    const auto registered = session.editor().find_class("TestVCS");
    ASSERT_TRUE(registered.has_value());
    host::StringName name("texture");
    host::StringName class_name("Resource");
    host::String hint_string(U"Texture2D");
    KXPropertyInfo record{KX_VARIANT_TYPE_OBJECT, &name, &class_name, KX_PROPERTY_HINT_RESOURCE_TYPE, &hint_string, 6};

    EXPECT_EQ(registered->info.validate_property_func(nullptr, &record), 0);
    EXPECT_EQ(class_name.utf8(), "Resource");
}

TEST(Instances, ThePropertyListIsEmpty)
{
    ExtensionSession session;
    host::Instance instance = session.editor().create_instance("TestVCS");
    const auto &info = instance.registered_class().info;

    // Starts at 99 to show that the hook writes 0 rather than leaving the count alone.
    uint32_t count = 99;
    const KXPropertyInfo *list = info.get_property_list_func(instance.extension_instance(), &count);
    EXPECT_EQ(count, 0U);
    // A live instance gets a non-null list even with zero entries, and the list still goes back
    // through free_property_list_func. A null instance gets null with count 0.
    EXPECT_NE(list, nullptr);
    info.free_property_list_func(instance.extension_instance(), list, count);

    count = 99;
    EXPECT_EQ(info.get_property_list_func(nullptr, &count), nullptr);
    EXPECT_EQ(count, 0U);
    info.free_property_list_func(nullptr, nullptr, 0);
}

// Set, get, can-revert and get-revert all answer 0. out keeps 11, so neither getter writes to it.
TEST(Instances, PropertiesAreNotHandled)
{
    ExtensionSession session;
    host::Instance instance = session.editor().create_instance("TestVCS");
    const auto &info = instance.registered_class().info;
    const host::StringName name("anything");
    const host::Value value(int64_t{3});
    host::Value out(int64_t{11});

    EXPECT_EQ(info.set_func(instance.extension_instance(), &name, &value), 0);
    EXPECT_EQ(info.get_func(instance.extension_instance(), &name, &out), 0);
    EXPECT_EQ(info.property_can_revert_func(instance.extension_instance(), &name), 0);
    EXPECT_EQ(info.property_get_revert_func(instance.extension_instance(), &name, &out), 0);
    EXPECT_EQ(out, host::Value(int64_t{11}));
}

TEST(Instances, NotificationsAreIgnored)
{
    ExtensionSession session;
    host::Instance instance = session.editor().create_instance("TestVCS");
    const auto &info = instance.registered_class().info;
    session.editor().take_output();

    // Each code is sent with a third argument of 0 and of 1, and one more call goes to a null
    // instance. None may print, and the instance still answers afterwards.
    for (int32_t what : {0, 1, 13, -1}) {
        info.notification_func(instance.extension_instance(), what, 0);
        info.notification_func(instance.extension_instance(), what, 1);
    }
    info.notification_func(nullptr, 0, 0);

    EXPECT_TRUE(session.editor().take_output().empty());
    EXPECT_EQ(instance.call("_get_vcs_name"), host::Value::text("TestVCS"));
}

// Each thread builds instances of three classes, in turn, and rebuilds
// every second one over its object; a construction context shared between
// threads would attach instances under another thread's class or reuse
// another thread's object.
TEST(Instances, ThreadsBuildInstancesAtTheSameTimeWithoutMixingThem)
{
    ExtensionSession session;
    constexpr int thread_count = 8;
    constexpr int rounds = 60;
    const std::array<const char *, 3> classes = {"TestVCS", "OtherVCS", "DerivedVCS"};

    struct Built {
        std::string expected;
        host::Instance instance;
        KXObjectPtr object;
    };
    std::vector<std::vector<Built>> built(thread_count);
    std::atomic<int> failures{0};
    // Threads spin until go is set, so they all start creating at about the same moment and their
    // constructions overlap.
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < thread_count; ++t) {
        threads.emplace_back([&, t] {
            while (!go.load()) {
                std::this_thread::yield();
            }
            try {
                for (int round = 0; round < rounds; ++round) {
                    // Offsetting by t gives neighbouring threads different classes in the same
                    // round. In round 0, thread 0 builds TestVCS, thread 1 builds OtherVCS and
                    // thread 2 builds DerivedVCS.
                    const char *class_name = classes[static_cast<size_t>(round + t) % classes.size()];
                    host::Instance instance = session.editor().create_instance(class_name);
                    const KXObjectPtr object = instance.object();
                    // Odd rounds rebuild the instance over its object: 30 of each thread's 60.
                    if (round % 2 == 1) {
                        instance.recreate();
                    }
                    // Each thread appends only to its own vector, so built needs no lock. The
                    // object saved before recreation is kept for the later comparison.
                    built[static_cast<size_t>(t)].push_back({class_name, std::move(instance), object});
                }
            } catch (...) {
                ++failures;
            }
        });
    }
    go = true;
    for (std::thread &thread : threads) {
        thread.join();
    }
    // Every thread must finish all its rounds before the entries are checked.
    ASSERT_EQ(failures.load(), 0);

    for (auto &thread_built : built) {
        ASSERT_EQ(thread_built.size(), static_cast<size_t>(rounds));
        for (Built &entry : thread_built) {
            // Each entry keeps its original object across recreation and carries the class it
            // asked for. Calling it answers that class's name, so no instance was attached under
            // another thread's class.
            EXPECT_EQ(entry.instance.object(), entry.object);
            EXPECT_EQ(entry.instance.class_name(), entry.expected);
            EXPECT_EQ(entry.instance.call("_get_vcs_name"), host::Value::text(entry.expected.c_str()));
        }
    }
}

} // namespace
} // namespace kelvo::bindings_test
