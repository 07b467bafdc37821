// EditorVCSInterface's helpers that build the result dictionaries. Their
// keys are a contract with the tools that read the results.
#include "../core_classes.hpp"
#include "../object.hpp"
#include "../ptrcall.hpp"

namespace kelvo::host::detail {
namespace {

void put(Dictionary &dictionary, std::string_view key, Value value) {
    dictionary[Value::text(key)] = std::move(value);
}

// (path: String, change: int, area: int)
void create_status_file(Object *, const KXConstTypePtr *arguments, KXTypePtr result) {
    Dictionary file;
    put(file, "path", argument<String>(arguments, 0));
    put(file, "change", argument<std::int64_t>(arguments, 1));
    put(file, "area", argument<std::int64_t>(arguments, 2));
    set_result(result, std::move(file));
}

// (new_path: String, old_path: String)
void create_diff_file(Object *, const KXConstTypePtr *arguments, KXTypePtr result) {
    Dictionary file;
    put(file, "new_path", argument<String>(arguments, 0));
    put(file, "old_path", argument<String>(arguments, 1));
    put(file, "hunks", Array{});
    set_result(result, std::move(file));
}

// (old_start, new_start, old_lines, new_lines: int)
void create_diff_hunk(Object *, const KXConstTypePtr *arguments, KXTypePtr result) {
    Dictionary hunk;
    put(hunk, "old_start", argument<std::int64_t>(arguments, 0));
    put(hunk, "new_start", argument<std::int64_t>(arguments, 1));
    put(hunk, "old_lines", argument<std::int64_t>(arguments, 2));
    put(hunk, "new_lines", argument<std::int64_t>(arguments, 3));
    put(hunk, "lines", Array{});
    set_result(result, std::move(hunk));
}

// (new_line: int, old_line: int, content: String, status: String)
void create_diff_line(Object *, const KXConstTypePtr *arguments, KXTypePtr result) {
    Dictionary line;
    put(line, "new_line", argument<std::int64_t>(arguments, 0));
    put(line, "old_line", argument<std::int64_t>(arguments, 1));
    put(line, "content", argument<String>(arguments, 2));
    put(line, "status", argument<String>(arguments, 3));
    set_result(result, std::move(line));
}

// (message, author, id: String, time: int, offset: int)
void create_commit(Object *, const KXConstTypePtr *arguments, KXTypePtr result) {
    Dictionary commit;
    put(commit, "message", argument<String>(arguments, 0));
    put(commit, "author", argument<String>(arguments, 1));
    put(commit, "id", argument<String>(arguments, 2));
    put(commit, "time", argument<std::int64_t>(arguments, 3));
    put(commit, "offset", argument<std::int64_t>(arguments, 4));
    set_result(result, std::move(commit));
}

// (file: Dictionary, hunks: Array) -> a copy of the file with its hunks
void add_diff_hunks_into_diff_file(Object *, const KXConstTypePtr *arguments, KXTypePtr result) {
    Dictionary file = argument<Dictionary>(arguments, 0);
    put(file, "hunks", argument<Array>(arguments, 1));
    set_result(result, std::move(file));
}

// (hunk: Dictionary, lines: Array) -> a copy of the hunk with its lines
void add_line_diffs_into_diff_hunk(Object *, const KXConstTypePtr *arguments, KXTypePtr result) {
    Dictionary hunk = argument<Dictionary>(arguments, 0);
    put(hunk, "lines", argument<Array>(arguments, 1));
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
