/*
 * Turns an operation's result into text on a stream, choosing a layout by the operation's name: a
 * status table, diff headers and hunks, a log-like history, or one line per element. Records are
 * read as Arrays of Dictionaries through small lookup helpers that answer "", 0 or nullptr for a
 * missing or mistyped key, so a malformed record prints with blanks instead of throwing. In the
 * table, diff and history layouts, elements that are not Dictionaries are skipped.
 */
#include "result_printer.hpp"

#include <nlohmann/json.hpp>

#include <array>
#include <chrono>
#include <iomanip>
#include <ostream>
#include <sstream>

namespace kelvo::host::cli {

namespace {

// Keys are looked up as String values built from UTF-8; any value found goes through to_text,
// whatever its type.
std::string text_of(const Dictionary &dictionary, std::string_view key) {
    const Value *value = dictionary.find(Value::text(key));
    return value != nullptr ? value->to_text() : std::string();
}

// Only an int64 counts: a missing key or a value of another type, such as a float, gives 0.
std::int64_t integer_of(const Dictionary &dictionary, std::string_view key) {
    const Value *value = dictionary.find(Value::text(key));
    return value != nullptr && value->is<std::int64_t>() ? value->as<std::int64_t>() : 0;
}

const Array *array_of(const Dictionary &dictionary, std::string_view key) {
    const Value *value = dictionary.find(Value::text(key));
    return value != nullptr && value->is<Array>() ? &value->as<Array>() : nullptr;
}

// An index inside the table gives its name; anything else, such as 7 or -1 for change_names,
// prints as its number.
template <std::size_t N> std::string name_of(const std::array<const char *, N> &names, std::int64_t index) {
    return index >= 0 && static_cast<std::size_t>(index) < N ? names[static_cast<std::size_t>(index)]
                                                             : std::to_string(index);
}

// The editor's change types and tree areas, by number.
constexpr std::array<const char *, 6> change_names{"new", "modified", "renamed", "deleted", "typechange", "conflicted"};
constexpr std::array<const char *, 3> area_names{"commit", "staged", "unstaged"};

// std::left stays set, while setw covers only the next field, padding the area to 10 columns and
// the change to 12: area 2, change 1 and path a.txt give "unstaged  modified    a.txt".
void print_status(const Array &files, std::ostream &out) {
    if (files.empty()) {
        out << "No changes.\n";
        return;
    }
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (!files[i].is<Dictionary>()) {
            continue;
        }
        const auto &file = files[i].as<Dictionary>();
        out << std::left << std::setw(10) << name_of(area_names, integer_of(file, "area")) << std::setw(12)
            << name_of(change_names, integer_of(file, "change")) << text_of(file, "path") << '\n';
    }
}

void print_hunk(const Dictionary &hunk, std::ostream &out) {
    out << "@@ -" << integer_of(hunk, "old_start") << ',' << integer_of(hunk, "old_lines") << " +"
        << integer_of(hunk, "new_start") << ',' << integer_of(hunk, "new_lines") << " @@\n";
    const Array *lines = array_of(hunk, "lines");
    for (std::size_t i = 0; lines != nullptr && i < lines->size(); ++i) {
        if (!(*lines)[i].is<Dictionary>()) {
            continue;
        }
        const auto &line = (*lines)[i].as<Dictionary>();
        std::string content = text_of(line, "content");
        // A line without a trailing newline gets one, so the next line's status starts on its own
        // line; the status text is printed right before the content as its prefix.
        if (content.empty() || content.back() != '\n') {
            content += '\n';
        }
        out << text_of(line, "status") << content;
    }
}

void print_hunks(const Array &hunks, std::ostream &out) {
    for (std::size_t i = 0; i < hunks.size(); ++i) {
        if (hunks[i].is<Dictionary>()) {
            print_hunk(hunks[i].as<Dictionary>(), out);
        }
    }
}

void print_diff(const Array &files, std::ostream &out) {
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (!files[i].is<Dictionary>()) {
            continue;
        }
        const auto &file = files[i].as<Dictionary>();
        // A file without a hunks array prints only these two header lines.
        out << "--- a/" << text_of(file, "old_path") << "\n+++ b/" << text_of(file, "new_path") << '\n';
        if (const Array *hunks = array_of(file, "hunks")) {
            print_hunks(*hunks, out);
        }
    }
}

// "2024-05-01 12:00:00 +0200": the author's local time and its offset, from
// the calendar of <chrono> rather than the C library's gmtime_r, which
// Windows does not have. A time outside the calendar's years shows as its
// seconds.
std::string commit_time(std::int64_t seconds, std::int64_t offset_minutes) {
    using namespace std::chrono;
    // About the calendar's range of years (-32767 to 32767), and offsets of
    // less than 70 days, where no sum below can overflow.
    constexpr std::int64_t calendar_seconds = 1'000'000'000'000;
    constexpr std::int64_t offset_limit = 100'000;
    if (seconds < -calendar_seconds || seconds > calendar_seconds || offset_minutes < -offset_limit ||
        offset_minutes > offset_limit) {
        return std::to_string(seconds);
    }
    const std::int64_t magnitude = offset_minutes < 0 ? -offset_minutes : offset_minutes;
    // The offset is added before the split into date and time, so the fields show the author's
    // wall clock: seconds 0 with offset 120 give "1970-01-01 02:00:00 +0200".
    const sys_seconds local{std::chrono::seconds(seconds + offset_minutes * 60)};
    // floor, rather than truncation toward zero, keeps times before 1970 on the right day: -1
    // second falls on 1969-12-31 at 23:59:59.
    const sys_days day = floor<days>(local);
    const year_month_day date{day};
    if (!date.ok()) {
        return std::to_string(seconds);
    }
    const hh_mm_ss time{local - day};
    std::ostringstream text;
    // setfill persists, but each setw covers one field, so every two-digit field sets it again;
    // the year has no width.
    text << std::setfill('0') << static_cast<int>(date.year()) << '-' << std::setw(2)
         << static_cast<unsigned>(date.month()) << '-' << std::setw(2) << static_cast<unsigned>(date.day()) << ' '
         << std::setw(2) << time.hours().count() << ':' << std::setw(2) << time.minutes().count() << ':'
         << std::setw(2) << time.seconds().count() << ' ' << (offset_minutes < 0 ? '-' : '+') << std::setw(2)
         << magnitude / 60 << std::setw(2) << magnitude % 60;
    return text.str();
}

void print_history(const Array &commits, std::ostream &out) {
    for (std::size_t i = 0; i < commits.size(); ++i) {
        if (!commits[i].is<Dictionary>()) {
            continue;
        }
        const auto &commit = commits[i].as<Dictionary>();
        // A blank line goes before every record whose array index is not 0.
        out << (i == 0 ? "" : "\n") << "commit " << text_of(commit, "id") << "\nAuthor: " << text_of(commit, "author")
            << "\nDate:   " << commit_time(integer_of(commit, "time"), integer_of(commit, "offset")) << "\n\n";
        std::istringstream message(text_of(commit, "message"));
        // Each message line is indented four spaces; getline drops the newlines, and an empty
        // message prints no lines.
        for (std::string line; std::getline(message, line);) {
            out << "    " << line << '\n';
        }
    }
}

void print_names(const Array &names, std::ostream &out) {
    for (std::size_t i = 0; i < names.size(); ++i) {
        out << names[i].to_text() << '\n';
    }
}

} // namespace

// An Array result takes the layout named by the operation, and any other operation's array lists
// its elements one per line. A String prints as its text. Nil and bool results print nothing, and
// any other type prints as JSON indented by two, which throws std::length_error for a value nested
// past max_json_depth.
void print_result(std::string_view operation, const Value &result, std::ostream &out) {
    if (result.is<Array>()) {
        const Array &array = result.as<Array>();
        if (operation == "_get_modified_files_data") {
            print_status(array, out);
        } else if (operation == "_get_diff") {
            print_diff(array, out);
        } else if (operation == "_get_line_diff") {
            print_hunks(array, out);
        } else if (operation == "_get_previous_commits") {
            print_history(array, out);
        } else {
            print_names(array, out);
        }
    } else if (result.is<String>()) {
        out << result.to_text() << '\n';
    } else if (!result.is_nil() && !result.is<bool>()) {
        out << result.to_json().dump(2) << '\n';
    }
}

} // namespace kelvo::host::cli
