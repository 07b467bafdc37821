// The host's value types and their JSON mapping.
#include <kelvo_host/value.hpp>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <functional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace {

using kelvo::host::Array;
using kelvo::host::Dictionary;
using kelvo::host::PackedByteArray;
using kelvo::host::String;
using kelvo::host::StringName;
using kelvo::host::Value;
using nlohmann::ordered_json;

// Keys become String values in the order given. A repeated key would overwrite its earlier value.
Value dictionary_of(std::initializer_list<std::pair<const char *, Value>> entries) {
    Dictionary dictionary;
    for (const auto &[key, value] : entries) {
        dictionary[Value::text(key)] = value;
    }
    return dictionary;
}

Value array_of(std::initializer_list<Value> elements) {
    Array array;
    for (const auto &element : elements) {
        array.push_back(element);
    }
    return array;
}

struct JsonCase {
    const char *name;
    Value value;
    const char *json;
};

class ValueToJson : public testing::TestWithParam<JsonCase> {};

TEST_P(ValueToJson, MapsNaturally) {
    EXPECT_EQ(GetParam().value.to_json(), ordered_json::parse(GetParam().json));
}

// The large integer needs more than 32 bits, and bytes map to a JSON array of numbers.
INSTANTIATE_TEST_SUITE_P(
    Table, ValueToJson,
    testing::Values(JsonCase{"nil", Value{}, "null"}, JsonCase{"true", Value(true), "true"},
                    JsonCase{"false", Value(false), "false"},
                    JsonCase{"large_integer", Value(std::int64_t{4294967297}), "4294967297"},
                    JsonCase{"negative_integer", Value(-1), "-1"}, JsonCase{"float", Value(1.5), "1.5"},
                    JsonCase{"string", Value::text("h\xc3\xa9llo"), "\"h\xc3\xa9llo\""},
                    JsonCase{"string_name", Value(StringName("name")), "\"name\""},
                    JsonCase{"array", array_of({1, Value::text("a"), Value(true)}), "[1, \"a\", true]"},
                    JsonCase{"dictionary_in_insertion_order",
                             dictionary_of({{"path", Value::text("a.txt")}, {"change", 1}, {"area", 2}}),
                             R"({"path": "a.txt", "change": 1, "area": 2})"},
                    JsonCase{"nested", dictionary_of({{"hunks", array_of({dictionary_of({{"lines", Array{}}})})}}),
                             R"({"hunks": [{"lines": []}]})"},
                    JsonCase{"bytes", Value(PackedByteArray({0, 255, 7})), "[0, 255, 7]"}),
    [](const auto &param_info) { return std::string(param_info.param.name); });

// The answer text written straight from a value is byte for byte what
// dumping its JSON tree writes: for each kind of value, for the texts that
// need escaping, and for what the JSON library handles itself.
class ValueJsonText : public testing::TestWithParam<JsonCase> {};

std::string dumped(const Value &value) {
    // This is a compact dump with no ASCII escaping. The replace handler turns malformed UTF-8
    // into U+FFFD instead of throwing.
    return value.to_json().dump(-1, ' ', false, ordered_json::error_handler_t::replace);
}

TEST_P(ValueJsonText, IsTheDumpOfTheTree) {
    // The prefix proves that append_json_text adds to the text rather than replacing it.
    std::string text = "prefix:";
    GetParam().value.append_json_text(text);
    EXPECT_EQ(text, "prefix:" + dumped(GetParam().value));
}

// Every character that JSON escapes, a NUL inside the text among them.
constexpr char escaped_characters_bytes[] = "quote \" backslash \\ slash / \b\f\n\r\t nul \0 \x01\x1f" " del \x7f";
// The length drops only the terminating NUL and keeps the embedded one, which a plain const char*
// view would cut off.
constexpr std::string_view escaped_characters(escaped_characters_bytes, sizeof escaped_characters_bytes - 1);

Value mixed_keys() {
    // An integer key and a String key with the same text: the JSON object
    // keeps one entry.
    Dictionary dictionary;
    // The text "1" and the integer 1 become the same JSON key text, so the written text must
    // settle that clash the same way the tree does. A boolean key is added too.
    dictionary[Value::text("1")] = Value::text("text key");
    dictionary[Value(1)] = Value::text("integer key");
    dictionary[Value(true)] = Value{};
    return dictionary;
}

// The json fields are empty here because the expected text comes from dumped, not from the table.
INSTANTIATE_TEST_SUITE_P(
    Table, ValueJsonText,
    testing::Values(
        JsonCase{"nil", Value{}, ""}, JsonCase{"booleans", array_of({Value(true), Value(false)}), ""},
        JsonCase{"integers", array_of({Value(std::int64_t{-9223372036854775807 - 1}), Value(0),
                                       Value(std::int64_t{9223372036854775807})}),
                 ""},
        JsonCase{"floats", array_of({Value(1.5), Value(-0.0), Value(1e300), Value(0.1)}), ""},
        JsonCase{"escaped_characters", Value::text(escaped_characters), ""},
        JsonCase{"non_ascii", Value::text("h\xc3\xa9llo \xe6\x97\xa5 \xf0\x9f\x98\x80"), ""},
        JsonCase{"escapes_between_long_plain_runs",
                 Value::text("a line of plain text longer than a few words\tthen \xc3\xbc\xe2\x82\xac\xf0\x9f\x98\x80 "
                             "across eight-byte words, a \"quote\" and a final newline\n"),
                 ""},
        JsonCase{"malformed_utf8_becomes_the_replacement", Value::text("a\xff\xc3" "b"), ""},
        JsonCase{"string_name_with_malformed_utf8", Value(StringName(std::string_view("n\xff" "ame"))), ""},
        JsonCase{"records",
                 array_of({dictionary_of({{"path", Value::text("a \"b\".txt")}, {"change", 1}, {"area", 2}}),
                           dictionary_of({{"hunks", array_of({dictionary_of({{"lines", Array{}}})})}})}),
                 ""},
        JsonCase{"empty_containers", array_of({Array{}, Dictionary{}, PackedByteArray{}}), ""},
        JsonCase{"keys_of_other_types", mixed_keys(), ""},
        JsonCase{"bytes", Value(PackedByteArray({0, 255, 7})), ""}),
    [](const auto &param_info) { return std::string(param_info.param.name); });

// JSON integers become 64-bit integers, 0.5 becomes a float, and keys keep their JSON order, so
// key_at(0) is "s" and key_at(6) is "a".
TEST(ValueFromJson, MapsBackWithTypes) {
    const Value value = Value::from_json(
        ordered_json::parse(R"({"s": "x", "i": 4294967297, "n": -3, "f": 0.5, "b": false, "z": null, "a": [1]})"));
    ASSERT_TRUE(value.is<Dictionary>());
    const auto &dictionary = value.as<Dictionary>();
    EXPECT_EQ(dictionary.at("s"), Value::text("x"));
    EXPECT_EQ(dictionary.at("i"), Value(std::int64_t{4294967297}));
    EXPECT_EQ(dictionary.at("n"), Value(-3));
    EXPECT_EQ(dictionary.at("f"), Value(0.5));
    EXPECT_EQ(dictionary.at("b"), Value(false));
    EXPECT_TRUE(dictionary.at("z").is_nil());
    EXPECT_EQ(dictionary.at("a"), array_of({1}));
    EXPECT_EQ(dictionary.key_at(0), Value::text("s"));
    EXPECT_EQ(dictionary.key_at(6), Value::text("a"));
}

TEST(ValueFromJson, RefusesAnIntegerAbove64SignedBits) {
    // This is the largest unsigned 64-bit value. It is above the signed 64-bit maximum, so
    // from_json throws std::out_of_range.
    EXPECT_THROW(Value::from_json(ordered_json::parse("18446744073709551615")), std::out_of_range);
}

// ------------------------------------------------------------ deep nesting

// A value `levels` deep: arrays and dictionaries in turn around an integer.
Value nested(std::size_t levels) {
    // Even levels wrap the value in an array and odd levels in a dictionary with key "k". For
    // example, nested(2) gives [7] and then {"k": [7]}.
    Value value(7);
    for (std::size_t level = 0; level < levels; ++level) {
        if (level % 2 == 0) {
            Array array;
            array.push_back(value);
            value = Value(std::move(array));
        } else {
            Dictionary dictionary;
            dictionary[Value::text("k")] = value;
            value = Value(std::move(dictionary));
        }
    }
    return value;
}

// The same nesting as JSON text.
std::string nested_json(std::size_t levels) {
    std::string opening;
    std::string closing;
    for (std::size_t level = 0; level < levels; ++level) {
        // Each opening goes in front, so the last level added is outermost, matching nested.
        // nested_json(2) gives {"k": [7]}.
        opening.insert(0, level % 2 == 0 ? "[" : "{\"k\": ");
        closing += level % 2 == 0 ? "]" : "}";
    }
    return opening + "7" + closing;
}

TEST(ValueNesting, ConvertsUpToTheBoundAndRefusesOneLevelMore) {
    const std::size_t bound = Value::max_json_depth;
    // At the bound, both directions convert. One level more throws std::length_error from
    // from_json, to_json and append_json_text alike.
    EXPECT_EQ(Value::from_json(ordered_json::parse(nested_json(bound))), nested(bound));
    EXPECT_EQ(nested(bound).to_json(), ordered_json::parse(nested_json(bound)));

    EXPECT_THROW(Value::from_json(ordered_json::parse(nested_json(bound + 1))), std::length_error);
    EXPECT_THROW((void)nested(bound + 1).to_json(), std::length_error);

    std::string text;
    nested(bound).append_json_text(text);
    EXPECT_EQ(ordered_json::parse(text), ordered_json::parse(nested_json(bound)));
    std::string too_deep;
    EXPECT_THROW(nested(bound + 1).append_json_text(too_deep), std::length_error);
}

// What write_json_text hands over, piece by piece.
struct WrittenPieces {
    std::vector<std::string> pieces;
    std::function<void(std::string_view)> writer() {
        // Each piece is copied into a string, because the view is only read during the call.
        return [this](std::string_view piece) { pieces.emplace_back(piece); };
    }
    std::string text() const {
        std::string joined;
        for (const auto &piece : pieces) {
            joined += piece;
        }
        return joined;
    }
};

TEST(ValueJsonPieces, ALargeValueComesInSeveralPiecesOfTheSameText) {
    Array records;
    // 20,000 records are enough text to need several pieces, and joined together the pieces must
    // equal what append_json_text writes.
    for (int i = 0; i < 20'000; ++i) {
        records.push_back(dictionary_of({{"message", Value::text("Change " + std::to_string(i) + "\n\"quoted\"")},
                                         {"lines", array_of({i, Value::text("\xc3\xbc")})}}));
    }
    const Value value(records);
    std::string whole;
    value.append_json_text(whole);
    WrittenPieces written;
    value.write_json_text(written.writer());
    EXPECT_GT(written.pieces.size(), 1U);
    EXPECT_EQ(written.text(), whole);
}

TEST(ValueJsonPieces, AValueNestedTooDeepWritesNothing) {
    const std::size_t bound = Value::max_json_depth;
    // A large first element, so that pieces would be due before the deep one.
    Array large_then_deep;
    for (int i = 0; i < 20'000; ++i) {
        large_then_deep.push_back(Value::text("a record of some length"));
    }
    large_then_deep.push_back(nested(bound));
    WrittenPieces written;
    EXPECT_THROW(Value(large_then_deep).write_json_text(written.writer()), std::length_error);
    // The depth is checked before any piece is written, so even the large first element was never
    // handed over.
    EXPECT_TRUE(written.pieces.empty());
    // Far deeper than a stack could hold one check per level.
    EXPECT_THROW(nested(1'000'000).write_json_text(written.writer()), std::length_error);
    EXPECT_TRUE(written.pieces.empty());

    // A dictionary with a key that is no String is converted on its own, its
    // depth counted from 1 again: deeper in all than the bound, and written.
    Dictionary other_keys;
    // Inside other_keys the depth is 1 for the dictionary plus bound - 1 inside it, which is
    // exactly the bound. Counted from the outer array it would be 1 + 1 + (bound - 1) = bound + 1,
    // yet the value is accepted.
    other_keys[Value(1)] = nested(bound - 1);
    Array deep_in_all;
    deep_in_all.push_back(nested(bound - 2));
    deep_in_all.push_back(Value(other_keys));
    const Value accepted(deep_in_all);
    std::string whole;
    accepted.append_json_text(whole);
    WrittenPieces accepted_pieces;
    accepted.write_json_text(accepted_pieces.writer());
    EXPECT_EQ(accepted_pieces.text(), whole);
}

// Far deeper than a thread's stack could hold one destructor per level.
TEST(ValueNesting, AMillionLevelsEndWithoutRecursion) {
    // The two counts give different outermost containers. With 1,000,000 levels the last level
    // added is odd, so the outside is a dictionary; with 1,000,001 it is an array.
    for (std::size_t levels : {std::size_t{1'000'000}, std::size_t{1'000'001}}) {
        Value deep = nested(levels);
        // shared_inner keeps the second level alive while the outer value is dropped, so
        // destruction must stop at a level that is still shared.
        const Value shared_inner = deep.is<Array>() ? deep.as<Array>()[0] : deep.as<Dictionary>().value_at(0);
        deep = Value();
        // The level that another value still shares lives on whole.
        const Value &next = shared_inner.is<Array>() ? shared_inner.as<Array>()[0]
                                                     : shared_inner.as<Dictionary>().value_at(0);
        EXPECT_TRUE(next.is<Array>() || next.is<Dictionary>()) << levels;
    }
}

TEST(ValueText, JoinsAsPrintShowsIt) {
    EXPECT_EQ(Value(-42).to_text(), "-42");
    EXPECT_EQ(Value(true).to_text(), "true");
    EXPECT_EQ(Value{}.to_text(), "<null>");
    EXPECT_EQ(array_of({1, Value::text("1")}).to_text(), "[1, \"1\"]");
    EXPECT_EQ(dictionary_of({{"k", 2}}).to_text(), "{ \"k\": 2 }");
}

TEST(StringValue, RoundTripsUtf8AndCountsCodePoints) {
    const String text = String::from_utf8("a\xc3\xbc\xe2\x82\xac\xf0\x9f\x98\x80");
    // The ten bytes make four code points, so length counts code points rather than bytes.
    EXPECT_EQ(text.length(), 4U);
    EXPECT_EQ(text.utf32(), U"a\u00fc\u20ac\U0001F600");
    EXPECT_EQ(text.utf8(), "a\xc3\xbc\xe2\x82\xac\xf0\x9f\x98\x80");
}

TEST(StringValue, ReplacesMalformedUtf8AndKeepsTheRest) {
    // A lone continuation byte, a truncated sequence, an overlong form and a
    // surrogate each become U+FFFD; nothing is dropped.
    EXPECT_EQ(String::from_utf8("a\x80" "b").utf32(), U"a\uFFFDb");
    EXPECT_EQ(String::from_utf8("a\xc3").utf32(), U"a\uFFFD");
    // An overlong form gives one U+FFFD for each of its two bytes, and an encoded surrogate gives
    // one for each of its three bytes.
    EXPECT_EQ(String::from_utf8("\xc0\xaf").utf32(), U"\uFFFD\uFFFD");
    EXPECT_EQ(String::from_utf8("\xed\xa0\x80").utf32(), U"\uFFFD\uFFFD\uFFFD");
}

TEST(StringValue, KeepsCodePointsThatAreNotScalarValues) {
    // Given as UTF-32, a surrogate and a value past U+10FFFF stay what they
    // were; only their UTF-8 shows U+FFFD.
    const std::u32string odd = {U'a', char32_t{0xD800}, U'b', char32_t{0x110000}};
    const String text(odd);
    EXPECT_EQ(text.utf32(), odd);
    EXPECT_EQ(text.length(), 4U);
    EXPECT_EQ(text.utf8(), "a\xef\xbf\xbd" "b\xef\xbf\xbd");
    EXPECT_EQ(text, String(odd));
    // Equality compares code points, so two Strings with the same UTF-8 can still differ.
    EXPECT_FALSE(text == String(U"a\uFFFDb\uFFFD")) << "the same UTF-8, other code points";
    EXPECT_FALSE(String(U"a\uFFFDb\uFFFD") == text);
}

TEST(StringValue, CopiesShareUntilOneChanges) {
    String original(U"base");
    String copy = original;
    copy.append(U"+more");
    EXPECT_EQ(original.utf32(), U"base");
    EXPECT_EQ(copy.utf32(), U"base+more");
}

TEST(StringNameValue, EqualNamesAreOneEntry) {
    EXPECT_EQ(StringName("GitPlugin"), StringName(String(U"GitPlugin")));
    EXPECT_FALSE(StringName("GitPlugin") == StringName("gitplugin"));
    // An empty name equals a default-constructed one.
    EXPECT_EQ(StringName(""), StringName());
    EXPECT_EQ(StringName("n\xc3\xa4me").to_string().utf32(), U"n\u00e4me");
}

TEST(StringNameValue, InternsFromManyThreadsAtOnce) {
    std::vector<std::thread> threads;
    std::vector<StringName> names(8);
    for (std::size_t i = 0; i < names.size(); ++i) {
        // Eight threads each intern names from seven texts, 200 rounds each, at the same time. The
        // last round is 199, and 199 % 7 = 3, so each thread ends with "shared-name-3".
        threads.emplace_back([&names, i] {
            for (int round = 0; round < 200; ++round) {
                names[i] = StringName("shared-name-" + std::to_string(round % 7));
            }
        });
    }
    for (auto &thread : threads) {
        thread.join();
    }
    for (const auto &name : names) {
        EXPECT_EQ(name, StringName("shared-name-" + std::to_string(199 % 7)));
    }
}

TEST(ArrayValue, CopiesShareUntilOneChanges) {
    Array original;
    original.push_back(1);
    Array copy = original;
    copy.push_back(2);
    // Both the append and the element write change only the copy.
    copy.at(0) = Value(10);
    EXPECT_EQ(original.size(), 1U);
    EXPECT_EQ(original[0], Value(1));
    EXPECT_EQ(copy[0], Value(10));
}

TEST(ArrayValue, TypedArrayRefusesOtherTypes) {
    Array dictionaries;
    // set_typed succeeds on an empty untyped array. After it, push_back and insert answer false
    // for any other type and add nothing.
    ASSERT_TRUE(dictionaries.set_typed(KX_VARIANT_TYPE_DICTIONARY));
    EXPECT_TRUE(dictionaries.push_back(Dictionary{}));
    EXPECT_FALSE(dictionaries.push_back(Value::text("not a dictionary")));
    EXPECT_FALSE(dictionaries.insert(0, Value(1)));
    EXPECT_EQ(dictionaries.size(), 1U);
    // A second set_typed is refused even though the new type differs.
    EXPECT_FALSE(dictionaries.set_typed(KX_VARIANT_TYPE_STRING)) << "a typed array keeps its type";
}

TEST(ArrayValue, AssignTakesElementsAndType) {
    Array strings;
    ASSERT_TRUE(strings.set_typed(KX_VARIANT_TYPE_STRING));
    strings.push_back(Value::text("main"));
    Array target;
    target.push_back(1);
    // assign replaces both the elements and the element type; target's integer 1 is gone.
    target.assign(strings);
    EXPECT_EQ(target.element_type(), KX_VARIANT_TYPE_STRING);
    EXPECT_EQ(target, strings);
}

TEST(DictionaryValue, KeepsInsertionOrderAndValueAddresses) {
    Dictionary dictionary;
    // The reference stays valid across 100 insertions, because the dictionary never moves a value
    // it already holds.
    Value &first = dictionary[Value::text("first")];
    first = Value(1);
    for (int i = 0; i < 100; ++i) {
        dictionary[Value(i)] = Value(i);
    }
    EXPECT_EQ(&first, &dictionary[Value::text("first")]) << "adding entries moves no value";
    EXPECT_EQ(dictionary.key_at(0), Value::text("first"));
    // Index 0 is "first" and indexes 1 to 100 hold the integers 0 to 99. The missing key looked up
    // by operator[] is added as nil, giving 1 + 100 + 1 = 102 entries.
    EXPECT_EQ(dictionary.key_at(100), Value(99));
    EXPECT_TRUE(dictionary[Value::text("missing")].is_nil());
    EXPECT_EQ(dictionary.size(), 102U);
}

TEST(DictionaryValue, FindsEveryKeyOfALargeDictionary) {
    // Keys of several types, some with the same text; each added twice.
    const auto key_of = [](int i) {
        // i % 3 picks the key type: 3 becomes the text "3", 1 the integer 1, and 2 the float 2.0.
        switch (i % 3) {
        case 0:
            return Value::text(std::to_string(i));
        case 1:
            return Value(i);
        default:
            return Value(static_cast<double>(i));
        }
    };
    Dictionary dictionary;
    for (int round = 0; round < 2; ++round) {
        for (int i = 0; i < 1000; ++i) {
            // The second round overwrites each value with i + 1, so the size stays 1000.
            dictionary[key_of(i)] = Value(i + round);
        }
    }
    ASSERT_EQ(dictionary.size(), 1000U);
    // The copy is taken before "new" is added, so it must not see that entry.
    const Dictionary copy = dictionary;
    dictionary[Value::text("new")] = Value(true);
    for (int i = 0; i < 1000; ++i) {
        ASSERT_NE(copy.find(key_of(i)), nullptr) << i;
        EXPECT_EQ(*copy.find(key_of(i)), Value(i + 1)) << i;
        EXPECT_EQ(copy.key_at(static_cast<std::size_t>(i)), key_of(i)) << i;
    }
    // Keys compare by type as well as by text, so the text "1" does not find the integer key 1.
    EXPECT_EQ(copy.find(Value::text("1")), nullptr) << "1 was added as an integer, not as text";
    EXPECT_EQ(copy.find(Value::text("new")), nullptr);
    EXPECT_EQ(dictionary.size(), 1001U);
}

TEST(DictionaryValue, OfDistinctKeysKeepsTheirOrder) {
    // of_distinct_keys keeps the given order. Equality with a dictionary in another order still
    // holds, because equality ignores order.
    const Dictionary record = Dictionary::of_distinct_keys({{Value::text("new_line"), 3},
                                                            {Value::text("old_line"), -1},
                                                            {Value::text("content"), Value::text("+x\n")}});
    ASSERT_EQ(record.size(), 3U);
    EXPECT_EQ(record.key_at(1), Value::text("old_line"));
    EXPECT_EQ(record.at("content"), Value::text("+x\n"));
    EXPECT_EQ(Value(record), dictionary_of({{"content", Value::text("+x\n")}, {"old_line", -1}, {"new_line", 3}}));
}

TEST(DictionaryValue, EqualityIgnoresOrder) {
    EXPECT_EQ(dictionary_of({{"a", 1}, {"b", 2}}), dictionary_of({{"b", 2}, {"a", 1}}));
    EXPECT_FALSE(dictionary_of({{"a", 1}}) == dictionary_of({{"a", 2}}));
}

TEST(PackedByteArrayValue, ResizesWithZeroes) {
    PackedByteArray bytes({1, 2});
    PackedByteArray copy = bytes;
    // The copy grows with zero bytes and is changed on its own, leaving the original {1, 2} as it
    // was.
    copy.resize(4);
    copy.mutable_data()[0] = 9;
    EXPECT_EQ(bytes.bytes(), (std::vector<std::uint8_t>{1, 2}));
    EXPECT_EQ(copy.bytes(), (std::vector<std::uint8_t>{9, 2, 0, 0}));
}

} // namespace
