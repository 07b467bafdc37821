// EditorVCSInterface's helpers that build the result dictionaries. Their
// keys are a contract with the tools that read the results.
#include "../core_classes.hpp"
#include "../object.hpp"
#include "../ptrcall.hpp"

namespace kelvo::host::detail {
namespace {

// The keys, made once: every record shares their payloads rather than
// decoding its own copy of each name, and a key that is the same payload
// compares equal without comparing text.
struct RecordKeys {
    Value path = Value::text("path");
    Value change = Value::text("change");
    Value area = Value::text("area");
    Value new_path = Value::text("new_path");
    Value old_path = Value::text("old_path");
    Value hunks = Value::text("hunks");
    Value old_start = Value::text("old_start");
    Value new_start = Value::text("new_start");
    Value old_lines = Value::text("old_lines");
    Value new_lines = Value::text("new_lines");
    Value lines = Value::text("lines");
    Value new_line = Value::text("new_line");
    Value old_line = Value::text("old_line");
    Value content = Value::text("content");
    Value status = Value::text("status");
    Value message = Value::text("message");
    Value author = Value::text("author");
    Value id = Value::text("id");
    Value time = Value::text("time");
    Value offset = Value::text("offset");
};

const RecordKeys &keys() {
    static const RecordKeys record_keys;
    return record_keys;
}

void put(Dictionary &dictionary, const Value &key, Value value) {
    dictionary[key] = std::move(value);
}

// The records are made with their fields at once: their names are distinct.

// (path: String, change: int, area: int)
void create_status_file(Object *, const KXConstTypePtr *arguments, KXTypePtr result) {
    set_result(result, Dictionary::of_distinct_keys({{keys().path, argument<String>(arguments, 0)},
                                                     {keys().change, argument<std::int64_t>(arguments, 1)},
                                                     {keys().area, argument<std::int64_t>(arguments, 2)}}));
}

// (new_path: String, old_path: String)
void create_diff_file(Object *, const KXConstTypePtr *arguments, KXTypePtr result) {
    set_result(result, Dictionary::of_distinct_keys({{keys().new_path, argument<String>(arguments, 0)},
                                                     {keys().old_path, argument<String>(arguments, 1)},
                                                     {keys().hunks, Array{}}}));
}

// (old_start, new_start, old_lines, new_lines: int)
void create_diff_hunk(Object *, const KXConstTypePtr *arguments, KXTypePtr result) {
    set_result(result, Dictionary::of_distinct_keys({{keys().old_start, argument<std::int64_t>(arguments, 0)},
                                                     {keys().new_start, argument<std::int64_t>(arguments, 1)},
                                                     {keys().old_lines, argument<std::int64_t>(arguments, 2)},
                                                     {keys().new_lines, argument<std::int64_t>(arguments, 3)},
                                                     {keys().lines, Array{}}}));
}

// (new_line: int, old_line: int, content: String, status: String)
void create_diff_line(Object *, const KXConstTypePtr *arguments, KXTypePtr result) {
    set_result(result, Dictionary::of_distinct_keys({{keys().new_line, argument<std::int64_t>(arguments, 0)},
                                                     {keys().old_line, argument<std::int64_t>(arguments, 1)},
                                                     {keys().content, argument<String>(arguments, 2)},
                                                     {keys().status, argument<String>(arguments, 3)}}));
}

// (message, author, id: String, time: int, offset: int)
void create_commit(Object *, const KXConstTypePtr *arguments, KXTypePtr result) {
    set_result(result, Dictionary::of_distinct_keys({{keys().message, argument<String>(arguments, 0)},
                                                     {keys().author, argument<String>(arguments, 1)},
                                                     {keys().id, argument<String>(arguments, 2)},
                                                     {keys().time, argument<std::int64_t>(arguments, 3)},
                                                     {keys().offset, argument<std::int64_t>(arguments, 4)}}));
}

// (file: Dictionary, hunks: Array) -> a copy of the file with its hunks
void add_diff_hunks_into_diff_file(Object *, const KXConstTypePtr *arguments, KXTypePtr result) {
    Dictionary file = argument<Dictionary>(arguments, 0);
    put(file, keys().hunks, argument<Array>(arguments, 1));
    set_result(result, std::move(file));
}

// (hunk: Dictionary, lines: Array) -> a copy of the hunk with its lines
void add_line_diffs_into_diff_hunk(Object *, const KXConstTypePtr *arguments, KXTypePtr result) {
    Dictionary hunk = argument<Dictionary>(arguments, 0);
    put(hunk, keys().lines, argument<Array>(arguments, 1));
    set_result(result, std::move(hunk));
}

} // namespace

std::vector<MethodBind> vcs_interface_methods() {
    return {
        {"EditorVCSInterface", "create_status_file", false, &create_status_file},
        {"EditorVCSInterface", "create_diff_file", false, &create_diff_file},
        {"EditorVCSInterface", "create_diff_hunk", false, &create_diff_hunk},
        {"EditorVCSInterface", "create_diff_line", false, &create_diff_line},
        {"EditorVCSInterface", "create_commit", false, &create_commit},
        {"EditorVCSInterface", "add_diff_hunks_into_diff_file", false, &add_diff_hunks_into_diff_file},
        {"EditorVCSInterface", "add_line_diffs_into_diff_hunk", false, &add_line_diffs_into_diff_hunk},
    };
}

} // namespace kelvo::host::detail
