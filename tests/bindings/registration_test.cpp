// Registration of extension classes: what the editor receives, when the
// operations are bound, and what each deinitialization level takes back.
#include "extension_session.hpp"

#include <kelvo_host/operations.hpp>

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace kelvo::bindings_test {
namespace {

using host::JournalEvent;
using host::JournalKind;

// Joins the operation names in the order host::vcs_operations lists them, separated by commas;
// three names a, b, c give "a,b,c". This is compared with what the extension prints after binding.
std::string slot_order_names()
{
    std::string names;
    for (const host::OperationSignature &operation : host::vcs_operations()) {
        // Adds no comma before the first name.
        names += names.empty() ? "" : ",";
        names += operation.name;
    }
    return names;
}

int count_printed(const std::vector<std::string> &p_prints, const std::string &p_text)
{
    return static_cast<int>(std::count(p_prints.begin(), p_prints.end(), p_text));
}

// Keeps the events whose kind is in p_kinds, in journal order.
std::vector<JournalEvent> of_kind(const std::vector<JournalEvent> &p_events, std::set<JournalKind> p_kinds)
{
    std::vector<JournalEvent> matching;
    for (const JournalEvent &event : p_events) {
        if (p_kinds.count(event.kind) != 0) {
            matching.push_back(event);
        }
    }
    return matching;
}

// The record the editor received has parent EditorVCSInterface and the session's library token.
// The class is exposed but not virtual, abstract or runtime. Its thirteen hooks are set, while the
// reference, unreference, virtual-call-data, call-with-data and RID hooks are null.
TEST(Registration, RecordCarriesTheFlagsAndCallbacksAsGiven)
{
    ExtensionSession session;
    const auto registered = session.editor().find_class("TestVCS");
    ASSERT_TRUE(registered.has_value());
    EXPECT_EQ(registered->parent, "EditorVCSInterface");
    EXPECT_EQ(registered->library, session.library().token());

    const KXClassCreationInfo3 &info = registered->info;
    EXPECT_EQ(info.is_virtual, 0);
    EXPECT_EQ(info.is_abstract, 0);
    EXPECT_EQ(info.is_exposed, 1);
    EXPECT_EQ(info.is_runtime, 0);

    EXPECT_NE(info.set_func, nullptr);
    EXPECT_NE(info.get_func, nullptr);
    EXPECT_NE(info.get_property_list_func, nullptr);
    EXPECT_NE(info.free_property_list_func, nullptr);
    EXPECT_NE(info.property_can_revert_func, nullptr);
    EXPECT_NE(info.property_get_revert_func, nullptr);
    EXPECT_NE(info.validate_property_func, nullptr);
    EXPECT_NE(info.notification_func, nullptr);
    EXPECT_NE(info.to_string_func, nullptr);
    EXPECT_NE(info.create_instance_func, nullptr);
    EXPECT_NE(info.free_instance_func, nullptr);
    EXPECT_NE(info.recreate_instance_func, nullptr);
    EXPECT_NE(info.get_virtual_func, nullptr);

    EXPECT_EQ(info.reference_func, nullptr);
    EXPECT_EQ(info.unreference_func, nullptr);
    EXPECT_EQ(info.get_virtual_call_data_func, nullptr);
    EXPECT_EQ(info.call_virtual_with_data_func, nullptr);
    EXPECT_EQ(info.get_rid_func, nullptr);

    // The class user data is the class's name, a string name slot.
    ASSERT_NE(info.class_userdata, nullptr);
    // The user data is read back as a StringName holding the class's own name.
    EXPECT_EQ(static_cast<const host::StringName *>(info.class_userdata)->utf8(), "TestVCS");
}

// All three classes hand the editor the same get_virtual function but user data of their own.
// DerivedVCS is registered under TestVCS.
TEST(Registration, EveryClassSharesOneVirtualLookup)
{
    ExtensionSession session;
    const auto test_vcs = session.editor().find_class("TestVCS");
    const auto other_vcs = session.editor().find_class("OtherVCS");
    const auto derived_vcs = session.editor().find_class("DerivedVCS");
    ASSERT_TRUE(test_vcs && other_vcs && derived_vcs);
    EXPECT_EQ(other_vcs->info.get_virtual_func, test_vcs->info.get_virtual_func);
    EXPECT_EQ(derived_vcs->info.get_virtual_func, test_vcs->info.get_virtual_func);
    EXPECT_EQ(derived_vcs->parent, "TestVCS");
    EXPECT_NE(other_vcs->info.class_userdata, test_vcs->info.class_userdata);
}

// Binding runs once for the class: one _bind_methods print, and one print of the bound operations
// in slot order.
TEST(Registration, BindsTheMethodHookOnceAndTheOperationsInSlotOrder)
{
    ExtensionSession session;
    const std::vector<std::string> prints = session.take_prints();
    EXPECT_EQ(count_printed(prints, "TestVCS::_bind_methods"), 1);
    EXPECT_EQ(count_printed(prints, "TestVCS bound: " + slot_order_names()), 1);

    // Every operation answers an adapter of its own.
    std::set<KXClassCallVirtual> adapters;
    for (const host::OperationSignature &operation : host::vcs_operations()) {
        const KXClassCallVirtual adapter = session.editor().get_virtual("TestVCS", operation.name);
        EXPECT_NE(adapter, nullptr) << operation.name;
        adapters.insert(adapter);
    }
    // Equal sizes mean no two operations share an adapter.
    EXPECT_EQ(adapters.size(), host::vcs_operations().size());
}

// With an entry point that registers TestVCS twice, the editor sees two register_class events with
// the same names. There is still no error and only one bind, and instances still answer
// operations.
TEST(Registration, ASecondRegistrationCallsTheEditorAgainButBindsNothingAgain)
{
    ExtensionSession session({}, "test_extension_init_twice");
    const auto registrations = of_kind(session.editor().journal(), {JournalKind::register_class});
    ASSERT_EQ(registrations.size(), 2U);
    for (const JournalEvent &event : registrations) {
        EXPECT_EQ(event.class_name, "TestVCS");
        EXPECT_EQ(event.parent_name, "EditorVCSInterface");
    }

    const std::vector<host::OutputRecord> output = session.editor().take_output();
    EXPECT_TRUE(of_type(output, host::OutputType::error).empty());
    std::vector<std::string> prints;
    for (const host::OutputRecord &record : of_type(output, host::OutputType::print)) {
        prints.push_back(record.text);
    }
    EXPECT_EQ(count_printed(prints, "TestVCS::_bind_methods"), 1);
    EXPECT_EQ(count_printed(prints, "TestVCS bound: " + slot_order_names()), 1);

    host::Instance instance = session.editor().create_instance("TestVCS");
    EXPECT_EQ(instance.call("_get_vcs_name"), host::Value(host::String(U"TestVCS")));
}

// Unloading walks the levels from 3 down to 0, and each level unregisters its own classes.
TEST(Registration, EachLevelUnregistersItsClassesAfterTheTerminator)
{
    ExtensionSession session;
    const auto registrations = of_kind(session.editor().journal(), {JournalKind::register_class});
    // Four classes at load: three unregistered at level 3 and OtherVCS at level 2.
    ASSERT_EQ(registrations.size(), 4U);
    session.editor().clear_journal();
    session.editor().take_output();

    session.library().unload();

    const auto events = of_kind(session.editor().journal(),
                                {JournalKind::deinitialize, JournalKind::unregister_class,
                                 JournalKind::construct_object, JournalKind::destroy_object});
    std::vector<std::string> seen;
    for (const JournalEvent &event : events) {
        seen.push_back(host::to_string(event));
    }
    // The terminator's mark (an Object made and destroyed) comes first at
    // level 3; the classes follow, the latest registered first.
    ASSERT_EQ(seen.size(), 10U) << ::testing::PrintToString(seen);
    EXPECT_EQ(events[0].kind, JournalKind::deinitialize);
    EXPECT_EQ(events[0].level, 3);
    EXPECT_EQ(events[1].kind, JournalKind::construct_object);
    EXPECT_EQ(events[1].class_name, "Object");
    EXPECT_EQ(events[2].kind, JournalKind::destroy_object);
    const std::vector<std::string> level3_classes = {events[3].class_name, events[4].class_name, events[5].class_name};
    // Reverse registration order, so DerivedVCS is removed before its parent TestVCS.
    EXPECT_EQ(level3_classes, (std::vector<std::string>{"ServiceProbe", "DerivedVCS", "TestVCS"}));
    for (int i = 3; i <= 5; ++i) {
        EXPECT_EQ(events[i].kind, JournalKind::unregister_class);
    }
    EXPECT_EQ(events[6].kind, JournalKind::deinitialize);
    EXPECT_EQ(events[6].level, 2);
    EXPECT_EQ(events[7].kind, JournalKind::unregister_class);
    EXPECT_EQ(events[7].class_name, "OtherVCS");
    // The last two events are checked only by level.
    EXPECT_EQ(events[8].level, 1);
    EXPECT_EQ(events[9].level, 0);

    // Nothing was left for the editor to remove.
    EXPECT_TRUE(session.editor().take_output().empty());
    EXPECT_TRUE(session.editor().registered_classes().empty());
}

// Calling the entry point again on the loaded library must fill a fresh record with the same
// values, with core as the minimum level. It must touch neither the journal nor the output.
TEST(Registration, ARepeatedEntryCallOnlyFillsTheRecordAgain)
{
    ExtensionSession session;
    session.editor().clear_journal();
    session.editor().take_output();

    // RTLD_NOLOAD only finds the copy the session already mapped, and adds a reference that the
    // dlclose below drops.
    void *handle = dlopen(test_extension_path, RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(handle, nullptr);
    void *entry_address = dlsym(handle, "test_extension_init");
    ASSERT_NE(entry_address, nullptr);
    KXInitializationFunction entry = nullptr;
    // memcpy carries the object pointer from dlsym into a function pointer without a cast between
    // the two kinds of pointer.
    std::memcpy(&entry, &entry_address, sizeof(entry));

    KXInitialization again{};
    EXPECT_EQ(entry(&host::Editor::get_proc_address, session.library().token(), &again), 1);
    const KXInitialization &first = session.library().initialization();
    EXPECT_EQ(again.minimum_initialization_level, first.minimum_initialization_level);
    EXPECT_EQ(again.userdata, first.userdata);
    EXPECT_EQ(again.initialize, first.initialize);
    EXPECT_EQ(again.deinitialize, first.deinitialize);
    EXPECT_EQ(again.minimum_initialization_level, KX_INITIALIZATION_CORE);
    dlclose(handle);

    EXPECT_TRUE(session.editor().journal().empty());
    EXPECT_TRUE(session.editor().take_output().empty());
}

// Once the first session has ended, RTLD_NOLOAD must find nothing, which shows the library was
// unmapped. A second session then loads it from the start and works.
TEST(Registration, TheLibraryUnloadsCompletely)
{
    {
        ExtensionSession session;
        host::Instance instance = session.editor().create_instance("TestVCS");
        EXPECT_EQ(instance.call("_get_vcs_name"), host::Value(host::String(U"TestVCS")));
    }
    // Nothing of the binding (names, cached lookups, per-thread state) keeps
    // the library mapped, so the next load starts from nothing.
    void *handle = dlopen(test_extension_path, RTLD_NOW | RTLD_NOLOAD);
    EXPECT_EQ(handle, nullptr);
    // Drops the reference just taken, so a failed check does not also keep the library mapped for
    // the next session.
    if (handle != nullptr) {
        dlclose(handle);
    }

    ExtensionSession again;
    host::Instance instance = again.editor().create_instance("TestVCS");
    EXPECT_EQ(instance.call("_get_vcs_name"), host::Value(host::String(U"TestVCS")));
}

} // namespace
} // namespace kelvo::bindings_test
