// The interface functions as an extension calls them: resolved by name, with
// values in their slots.
#include "support/editor_fixture.hpp"

#include <kx/kx_extension.h>

#include <nlohmann/json.hpp>

#include <array>
#include <cstring>

namespace {

using kelvo::host::Array;
using kelvo::host::Dictionary;
using kelvo::host::OutputType;
using kelvo::host::String;
using kelvo::host::StringName;
using kelvo::host::Value;
using kelvo::host::test::EditorTest;

// Adds nothing to EditorTest and only gives these tests their suite name; tests that call
// start_editor restart the editor with their own options, and the rest use the editor the fixture
// already provides.
class InterfaceTest : public EditorTest {};

// KX_INTERFACE_FUNCTIONS applies the macro it is given to each interface function name, so
// KX_NAME_OF turns every name into a string literal followed by a comma. The list then becomes the
// initialiser of interface_names, and std::array deduces both the element type and the count. The
// macro is undefined right after so it cannot clash with later code.
#define KX_NAME_OF(name) #name,
constexpr std::array interface_names{KX_INTERFACE_FUNCTIONS(KX_NAME_OF)};
#undef KX_NAME_OF

// Every name in the generated list must resolve. An unknown name and a null name must both answer
// null rather than fail, which lets an extension probe for functions it may not get.
TEST_F(InterfaceTest, AnswersEveryInterfaceFunctionByName) {
    for (const char *name : interface_names) {
        EXPECT_NE(kelvo::host::Editor::get_proc_address(name), nullptr) << name;
    }
    EXPECT_EQ(kelvo::host::Editor::get_proc_address("no_such_function"), nullptr);
    EXPECT_EQ(kelvo::host::Editor::get_proc_address(nullptr), nullptr);
}

TEST_F(InterfaceTest, HidesTheFunctionsATestAsksToHide) {
    // The hidden_functions option withholds only the named function; array_push_back, which is not
    // listed, must still resolve.
    start_editor({.hidden_functions = {"array_insert"}});
    EXPECT_EQ(kelvo::host::Editor::get_proc_address("array_insert"), nullptr);
    EXPECT_NE(kelvo::host::Editor::get_proc_address("array_push_back"), nullptr);
}

TEST_F(InterfaceTest, ReportsTheVersionATestAsksFor) {
    // Value-initialised so every field read below comes from the call and not from leftover stack
    // bytes.
    KXKelvoVersion version{};
    KELVO_TEST_RESOLVE(get_kelvo_version)(&version);
    EXPECT_EQ(version.major, KX_INTERFACE_VERSION_MAJOR);
    EXPECT_EQ(version.minor, KX_INTERFACE_VERSION_MINOR);
    EXPECT_STREQ(version.string, "Kelvo Engine v4.3.0");

    // Restarting with reported_version {4, 2, 9} must change the minor, the patch and the
    // formatted string together, so an extension that checks any one of them sees the same
    // version.
    start_editor({.reported_version = {4, 2, 9}});
    KELVO_TEST_RESOLVE(get_kelvo_version)(&version);
    EXPECT_EQ(version.minor, 2U);
    EXPECT_EQ(version.patch, 9U);
    EXPECT_STREQ(version.string, "Kelvo Engine v4.2.9");
}

TEST_F(InterfaceTest, StringsConvertBothWaysAndCopyOutOnlyWhatFits) {
    // Raw storage of the interface's slot size, aligned like a pointer, in which the host
    // constructs a String in place; it is reused for both strings in this test.
    alignas(void *) std::array<std::byte, KX_VALUE_SLOT_SIZE> slot{};
    // The literal has seven bytes, and a length of 6 stops before the "!": h, the two-byte é, l,
    // l, o. That is six UTF-8 bytes but five code points, which is why the counts below differ.
    KELVO_TEST_RESOLVE(string_new_with_utf8_chars_and_len)(slot.data(), "h\xc3\xa9llo!", 6);
    auto to_utf8 = KELVO_TEST_RESOLVE(string_to_utf8_chars);
    EXPECT_EQ(to_utf8(slot.data(), nullptr, 0), 6) << "the length alone, in bytes";
    char buffer[4] = {'x', 'x', 'x', 'x'};
    // The return value stays the full length of 6 even though only 3 bytes fit, so a caller learns
    // it must retry with a larger buffer. The fourth byte keeps its 'x' because no terminator is
    // added.
    EXPECT_EQ(to_utf8(slot.data(), buffer, 3), 6);
    EXPECT_EQ(std::string(buffer, 4), "h\xc3\xa9x") << "at most three bytes written, no NUL";
    uint32_t wide[8] = {};
    // Counts code points and not bytes: the two-byte é becomes the single value at index 1.
    EXPECT_EQ(KELVO_TEST_RESOLVE(string_to_utf32_chars)(slot.data(), wide, 8), 5);
    EXPECT_EQ(wide[1], 0xE9U);
    // The slot is built into again below, so the first String must be destroyed before its storage
    // is reused.
    KELVO_TEST_RESOLVE(string_destroy)(slot.data());

    const uint32_t text[] = {0x47, 0x69, 0x74, 0};
    // With a count of -1 the host reads up to the zero element, giving three characters here.
    KELVO_TEST_RESOLVE(string_new_with_utf32_chars_and_len)(slot.data(), text, -1);
    EXPECT_EQ(reinterpret_cast<String *>(slot.data())->utf8(), "Git") << "a negative count reads to the NUL";
    KELVO_TEST_RESOLVE(string_destroy)(slot.data());
}

TEST_F(InterfaceTest, StringNamesAreInternedAndConvert) {
    alignas(void *) std::array<std::byte, KX_VALUE_SLOT_SIZE> name{};
    alignas(void *) std::array<std::byte, KX_VALUE_SLOT_SIZE> text{};
    // A length of -1 makes the host read the UTF-8 text up to its NUL. The result must compare
    // equal to a StringName the host builds itself.
    KELVO_TEST_RESOLVE(string_name_new_with_utf8_chars_and_len)(name.data(), "EditorVCSInterface", -1);
    EXPECT_EQ(*reinterpret_cast<StringName *>(name.data()), StringName("EditorVCSInterface"));
    KELVO_TEST_RESOLVE(string_name_to_string)(text.data(), name.data());
    EXPECT_EQ(reinterpret_cast<String *>(text.data())->utf8(), "EditorVCSInterface");
    // Each slot is destroyed with the function matching the type that was built in it, a String in
    // text and a StringName in name.
    KELVO_TEST_RESOLVE(string_destroy)(text.data());
    KELVO_TEST_RESOLVE(string_name_destroy)(name.data());
}

TEST_F(InterfaceTest, TypedArrayRefusesAnotherTypeAndSaysSo) {
    Array array;
    // A builtin element type needs no class name, so the third argument is null.
    KELVO_TEST_RESOLVE(array_set_typed)(&array, KX_VARIANT_TYPE_DICTIONARY, nullptr);
    EXPECT_EQ(KELVO_TEST_RESOLVE(array_get_typed_builtin)(&array), KX_VARIANT_TYPE_DICTIONARY);
    const Value dictionary{Dictionary{}};
    const Value text = Value::text("no");
    // The Dictionary is accepted and the String is refused, so the array ends up with exactly one
    // element, and the refusal is reported as one error rather than thrown.
    KELVO_TEST_RESOLVE(array_push_back)(&array, &dictionary);
    KELVO_TEST_RESOLVE(array_push_back)(&array, &text);
    EXPECT_EQ(KELVO_TEST_RESOLVE(array_size)(&array), 1);
    // take_output hands back the records and empties the store, so the single record checked here
    // can only be the refusal.
    const auto output = editor().take_output();
    ASSERT_EQ(output.size(), 1U);
    EXPECT_EQ(output[0].type, OutputType::error);
    EXPECT_EQ(output[0].text, "array_push_back: the array is typed to Dictionary and refuses a value of type String.");
    // With one element, index 1 is past the end and -1 is before the start; both answer null
    // instead of a pointer outside the array.
    EXPECT_EQ(KELVO_TEST_RESOLVE(array_operator_index)(&array, 1), nullptr);
    EXPECT_EQ(KELVO_TEST_RESOLVE(array_operator_index)(&array, -1), nullptr);
}

TEST_F(InterfaceTest, DictionaryIndexInsertsNilAndKeepsTheValueWritable) {
    Dictionary dictionary;
    const Value key = Value::text("path");
    // Indexing a missing key inserts it with a nil value and returns a pointer into the
    // dictionary's own storage.
    KXVariantPtr value = KELVO_TEST_RESOLVE(dictionary_operator_index)(&dictionary, &key);
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(KELVO_TEST_RESOLVE(variant_get_type)(value), KX_VARIANT_TYPE_NIL);
    *static_cast<Value *>(value) = Value::text("a.txt");
    EXPECT_EQ(KELVO_TEST_RESOLVE(dictionary_size)(&dictionary), 1);
    EXPECT_EQ(dictionary.at("path"), Value::text("a.txt"));
}

TEST_F(InterfaceTest, VariantConstructorsFollowThePtrcallForms) {
    // Storage for one variant, built and destroyed only through the interface's constructors and
    // variant_destroy.
    alignas(void *) std::array<std::byte, KX_VARIANT_SIZE> variant{};
    KXBool two = 2;
    // The from-type constructor for BOOL reads a KXBool; a value of 2 must still produce true.
    KELVO_TEST_RESOLVE(get_variant_from_type_constructor)(KX_VARIANT_TYPE_BOOL)(variant.data(), &two);
    EXPECT_EQ(*reinterpret_cast<Value *>(variant.data()), Value(true)) << "any non-zero byte is true";
    KELVO_TEST_RESOLVE(variant_destroy)(variant.data());

    // 4294967297 is 2^32 + 1, so a round trip that kept only 32 bits would give back 1; getting
    // the full value back shows all 64 bits are kept.
    std::int64_t large = 4294967297;
    KELVO_TEST_RESOLVE(get_variant_from_type_constructor)(KX_VARIANT_TYPE_INT)(variant.data(), &large);
    std::int64_t back = 0;
    KELVO_TEST_RESOLVE(get_variant_to_type_constructor)(KX_VARIANT_TYPE_INT)(&back, variant.data());
    EXPECT_EQ(back, 4294967297);
    std::array<std::uint8_t, 2> flag{0, 0x5A};
    // Converting the INT variant to BOOL writes true as 1 into flag[0]. flag[1] is a sentinel that
    // must stay 0x5A, which proves exactly one byte was written.
    KELVO_TEST_RESOLVE(get_variant_to_type_constructor)(KX_VARIANT_TYPE_BOOL)(flag.data(), variant.data());
    EXPECT_EQ(flag[0], 1);
    EXPECT_EQ(flag[1], 0x5A) << "a boolean is one byte";
    KELVO_TEST_RESOLVE(variant_destroy)(variant.data());
}

TEST_F(InterfaceTest, ByteArraysResizeWithZeroesAndIndexWithinRange) {
    kelvo::host::PackedByteArray bytes;
    // Growing from 0 to 3 must fill the new bytes with zeroes, which the comparison below relies
    // on for indices 0 and 1.
    KELVO_TEST_RESOLVE(packed_byte_array_resize)(&bytes, 3);
    EXPECT_EQ(KELVO_TEST_RESOLVE(packed_byte_array_size)(&bytes), 3);
    *KELVO_TEST_RESOLVE(packed_byte_array_operator_index)(&bytes, 2) = 7;
    EXPECT_EQ(bytes.bytes(), (std::vector<std::uint8_t>{0, 0, 7}));
    // Index 3 equals the size and is out of range, so the const accessor answers null.
    EXPECT_EQ(KELVO_TEST_RESOLVE(packed_byte_array_operator_index_const)(&bytes, 3), nullptr);
}

TEST_F(InterfaceTest, ObjectsHaveUniqueIncreasingIdsAndTheirClassNames) {
    const StringName object_class("Object");
    // This object is built before the next id is set to 42, so its id must come out lower than 42.
    KXObjectPtr first = KELVO_TEST_RESOLVE(classdb_construct_object)(&object_class);
    // The next constructed object takes exactly this id.
    editor().set_next_instance_id(42);
    const StringName vcs_class("EditorVCSInterface");
    KXObjectPtr second = KELVO_TEST_RESOLVE(classdb_construct_object)(&vcs_class);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_LT(KELVO_TEST_RESOLVE(object_get_instance_id)(first), 42U);
    EXPECT_EQ(KELVO_TEST_RESOLVE(object_get_instance_id)(second), 42U);
    // 42 has already been handed out, so asking for it again throws HostError.
    EXPECT_THROW(editor().set_next_instance_id(42), kelvo::host::HostError) << "ids never repeat";

    alignas(void *) std::array<std::byte, KX_VALUE_SLOT_SIZE> name{};
    // On success the class name is written as a StringName into the slot and the call answers 1;
    // with a null object it answers 0.
    EXPECT_EQ(KELVO_TEST_RESOLVE(object_get_class_name)(second, nullptr, name.data()), 1);
    EXPECT_EQ(*reinterpret_cast<StringName *>(name.data()), vcs_class);
    EXPECT_EQ(KELVO_TEST_RESOLVE(object_get_class_name)(nullptr, nullptr, name.data()), 0);

    KELVO_TEST_RESOLVE(object_destroy)(first);
    KELVO_TEST_RESOLVE(object_destroy)(second);
    // Destroying both constructed objects must bring the count back to the two objects that were
    // there before this test built any.
    EXPECT_EQ(editor().object_count(), 2U) << "only the two singletons are left";
}

TEST_F(InterfaceTest, RefusesToBuildSingletonsAndUnknownClasses) {
    // OS and FileAccess exist only as singletons and NoSuchClass is not registered; each refusal
    // answers null and leaves one output record, which makes three.
    for (const char *name : {"OS", "FileAccess", "NoSuchClass"}) {
        const StringName class_name(name);
        EXPECT_EQ(KELVO_TEST_RESOLVE(classdb_construct_object)(&class_name), nullptr) << name;
    }
    EXPECT_EQ(editor().take_output().size(), 3U);
}

// One row of the helper table: the bound method to call, its arguments in order, and the JSON its
// returned dictionary must equal.
struct HelperCase {
    const char *method;
    std::vector<Value> arguments;
    const char *json;
};

class VcsHelpers : public EditorTest, public testing::WithParamInterface<HelperCase> {};

// The dictionaries the helpers make; their keys are a contract.
TEST_P(VcsHelpers, MakeTheContractedDictionaries) {
    const StringName vcs_class("EditorVCSInterface");
    const StringName method(GetParam().method);
    KXObjectPtr object = KELVO_TEST_RESOLVE(classdb_construct_object)(&vcs_class);
    // The method bind is looked up on EditorVCSInterface itself; a null bind would make the
    // ptrcall below meaningless, so the test stops here.
    KXMethodBindPtr bind = KELVO_TEST_RESOLVE(classdb_get_method_bind)(&vcs_class, &method, 0);
    ASSERT_NE(bind, nullptr);

    // Integers as int64_t, everything else in its own slot.
    std::vector<std::int64_t> integers;
    // Reserving room for every argument means push_back never reallocates, so pointers taken to
    // earlier integers stay valid until the call.
    integers.reserve(GetParam().arguments.size());
    std::vector<KXConstTypePtr> pointers;
    // ptrcall takes one pointer per argument to a value of that parameter's type. Integers are
    // copied out as int64_t, String and Dictionary are pointed to inside their Value, and anything
    // else is taken to be an Array.
    for (const auto &argument : GetParam().arguments) {
        if (argument.is<std::int64_t>()) {
            integers.push_back(argument.as<std::int64_t>());
            pointers.push_back(&integers.back());
        } else if (argument.is<String>()) {
            pointers.push_back(&argument.as<String>());
        } else if (argument.is<Dictionary>()) {
            pointers.push_back(&argument.as<Dictionary>());
        } else {
            pointers.push_back(&argument.as<Array>());
        }
    }
    Dictionary result;
    KELVO_TEST_RESOLVE(object_method_bind_ptrcall)(bind, object, pointers.data(), &result);
    // Both sides are ordered_json, whose objects compare key by key in order, so the helper must
    // also produce the keys in the contracted order.
    EXPECT_EQ(Value(result).to_json(), nlohmann::ordered_json::parse(GetParam().json));
    KELVO_TEST_RESOLVE(object_destroy)(object);
}

// A two-element Array used as the hunks or lines argument of the add_* helpers.
Value two_lines() {
    Array lines;
    lines.push_back(Value::text("one"));
    lines.push_back(Value::text("two"));
    return lines;
}

// A dictionary holding one key, so the add_* cases show that existing keys are kept and the list
// is added beside them.
Value file_with(const char *key) {
    Dictionary file;
    file[Value::text(key)] = Value::text("kept");
    return file;
}

// Each row's method name becomes its test name. The create_* rows check the keys and defaults,
// such as the empty hunks and lines lists, and the add_* rows check that a list is added into an
// existing dictionary.
INSTANTIATE_TEST_SUITE_P(
    Table, VcsHelpers,
    testing::Values(
        HelperCase{"create_status_file", {Value::text("a.txt"), 1, 2}, R"({"path": "a.txt", "change": 1, "area": 2})"},
        HelperCase{"create_diff_file",
                   {Value::text("new.txt"), Value::text("old.txt")},
                   R"({"new_path": "new.txt", "old_path": "old.txt", "hunks": []})"},
        HelperCase{"create_diff_hunk",
                   {1, 2, 3, 4},
                   R"({"old_start": 1, "new_start": 2, "old_lines": 3, "new_lines": 4, "lines": []})"},
        HelperCase{"create_diff_line",
                   {5, -1, Value::text("+x\n"), Value::text("+")},
                   R"({"new_line": 5, "old_line": -1, "content": "+x\n", "status": "+"})"},
        HelperCase{"create_commit",
                   {Value::text("msg"), Value::text("A <a@b>"), Value::text("0123"), std::int64_t{1700000000}, -120},
                   R"({"message": "msg", "author": "A <a@b>", "id": "0123", "time": 1700000000, "offset": -120})"},
        HelperCase{"add_diff_hunks_into_diff_file", {file_with("new_path"), two_lines()},
                   R"({"new_path": "kept", "hunks": ["one", "two"]})"},
        HelperCase{"add_line_diffs_into_diff_hunk", {file_with("old_start"), two_lines()},
                   R"({"old_start": "kept", "lines": ["one", "two"]})"}),
    [](const auto &param_info) { return std::string(param_info.param.method); });

TEST_F(InterfaceTest, RefCountedAnswersTrueWhenTheLastReferenceGoes) {
    const StringName ref_counted("RefCounted");
    const StringName reference("reference");
    const StringName unreference("unreference");
    // The host-side RefCounted has no arguments for reference or unreference, so they are called
    // with a null argument array.
    KXObjectPtr object = KELVO_TEST_RESOLVE(classdb_construct_object)(&ref_counted);
    auto call = KELVO_TEST_RESOLVE(object_method_bind_ptrcall);
    KXMethodBindPtr add = KELVO_TEST_RESOLVE(classdb_get_method_bind)(&ref_counted, &reference, 0);
    KXMethodBindPtr drop = KELVO_TEST_RESOLVE(classdb_get_method_bind)(&ref_counted, &unreference, 0);
    KXBool answer = 0;
    call(add, object, nullptr, &answer);
    call(add, object, nullptr, &answer);
    call(drop, object, nullptr, &answer);
    // After two references and one unreference one reference is still held, so the answer is
    // false.
    EXPECT_EQ(answer, 0);
    call(drop, object, nullptr, &answer);
    // The second unreference takes the count to zero and answers true. Two references followed by
    // two unreferences reach zero, so a newly constructed object starts without a reference of its
    // own.
    EXPECT_EQ(answer, 1);
    KELVO_TEST_RESOLVE(object_destroy)(object);
}

TEST_F(InterfaceTest, MethodBindsAreFoundThroughParentsOnly) {
    const StringName file_access("FileAccess");
    const StringName os("OS");
    const StringName reference("reference");
    const StringName get_entropy("get_entropy");
    // reference resolves on FileAccess even though it is a RefCounted method, so the lookup climbs
    // parent classes. get_entropy is found on OS but not on FileAccess, so the lookup never
    // crosses over to an unrelated class.
    EXPECT_NE(KELVO_TEST_RESOLVE(classdb_get_method_bind)(&file_access, &reference, 0), nullptr);
    EXPECT_EQ(KELVO_TEST_RESOLVE(classdb_get_method_bind)(&file_access, &get_entropy, 0), nullptr);
    EXPECT_NE(KELVO_TEST_RESOLVE(classdb_get_method_bind)(&os, &get_entropy, 0), nullptr);
}

} // namespace
