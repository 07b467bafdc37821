/*
 * Turns the answer of _get_diff, nested host arrays of dictionaries, into DiffFile, DiffHunk and
 * DiffLine records that tests compare with operator== and print with PrintTo, and builds expected
 * records through short constructors. It also runs the DiffRepository fixture, whose calls follow
 * one order: SetUp creates the repository, write and commit build its history through the git
 * command line, open starts the plugin, and diff and session then reach the opened plugin until
 * TearDown drops it.
 */
#include "diff_records.h"
#include "record_list.h"

#include <utility>

namespace kelvo::test {

namespace {

std::string text_at(const host::Dictionary &record, const char *key)
{
    return record.at(key).as<host::String>().utf8();
}
std::int64_t number_at(const host::Dictionary &record, const char *key) { return record.at(key).as<std::int64_t>(); }

} // namespace

std::vector<DiffFile> diff_files(const host::Value &answer)
{
    std::vector<DiffFile> files;
    // The counts 3, 5 and 4 given to record_dictionaries equal the keys read below from each file,
    // hunk and line dictionary.
    for (const host::Dictionary *file : record_dictionaries(answer, 3, "the answer")) {
        DiffFile &record = files.emplace_back();
        record.new_path = text_at(*file, "new_path");
        record.old_path = text_at(*file, "old_path");
        for (const host::Dictionary *hunk : record_dictionaries(file->at("hunks"), 5, "a hunk list")) {
            DiffHunk &hunk_record = record.hunks.emplace_back();
            hunk_record.old_start = number_at(*hunk, "old_start");
            hunk_record.new_start = number_at(*hunk, "new_start");
            hunk_record.old_lines = number_at(*hunk, "old_lines");
            hunk_record.new_lines = number_at(*hunk, "new_lines");
            for (const host::Dictionary *line : record_dictionaries(hunk->at("lines"), 4, "a line list")) {
                // The braces follow DiffLine's field order, new_line first and old_line second.
                hunk_record.lines.push_back({number_at(*line, "new_line"), number_at(*line, "old_line"),
                                             text_at(*line, "content"), text_at(*line, "status")});
            }
        }
    }
    return files;
}

std::vector<std::string> new_paths_of(const std::vector<DiffFile> &files)
{
    std::vector<std::string> paths;
    for (const DiffFile &file : files) {
        paths.push_back(file.new_path);
    }
    return paths;
}

DiffLine context(std::int64_t old_line, std::int64_t new_line, std::string content)
{
    // context takes the old number first but DiffLine stores the new one first, so the two swap
    // here; a space marks context, as '+' and '-' mark the other two kinds.
    return {new_line, old_line, std::move(content), " "};
}
// -1 stands for the side that has no such line: an addition has no old number, a deletion no new
// one.
DiffLine addition(std::int64_t new_line, std::string content) { return {new_line, -1, std::move(content), "+"}; }
DiffLine deletion(std::int64_t old_line, std::string content) { return {-1, old_line, std::move(content), "-"}; }

DiffHunk hunk(std::int64_t old_start, std::int64_t new_start, std::int64_t old_lines, std::int64_t new_lines,
              std::vector<DiffLine> lines)
{
    return {old_start, new_start, old_lines, new_lines, std::move(lines)};
}

DiffFile changed_file(const std::string &path, std::vector<DiffHunk> hunks) { return {path, path, std::move(hunks)}; }

DiffFile added_file(const std::string &path, const std::vector<std::string> &lines)
{
    // The old side is empty, so it starts at 0 with 0 lines, and the new side starts at 1. For
    // three lines the header is -0,0 +1,3 and the lines are numbered 1, 2 and 3.
    DiffHunk whole{0, 1, 0, static_cast<std::int64_t>(lines.size()), {}};
    for (std::size_t i = 0; i < lines.size(); ++i) {
        whole.lines.push_back(addition(static_cast<std::int64_t>(i) + 1, lines[i]));
    }
    return changed_file(path, {whole});
}

void DiffRepository::TearDown() { opened_.reset(); }

void DiffRepository::write(const std::string &path, const std::string &text) const
{
    const std::filesystem::path file = work_ / path;
    // Creates missing parent folders, so a nested path such as assets/deep/b.txt can be written in
    // one call.
    std::filesystem::create_directories(file.parent_path());
    write_file(file, text);
}

std::string DiffRepository::commit(const std::string &message) const
{
    git_.commit_all(work_, message);
    return head();
}

std::string DiffRepository::head() const
{
    std::string id = run({"rev-parse", "HEAD"});
    // git prints the id followed by a line ending; stripping trailing newlines and carriage
    // returns leaves the bare id for comparisons and for building object paths.
    while (!id.empty() && (id.back() == '\n' || id.back() == '\r')) {
        id.pop_back();
    }
    return id;
}

PluginSession &DiffRepository::open()
{
    // libgit2 reads the global configuration under HOME as it starts: the
    // runner's, as git had.
    opened_.emplace(git_, work_);
    EXPECT_EQ(opened_->initialized().result, host::Value(true)) << "the plugin did not open the fixture repository";
    return session();
}

CallOutcome DiffRepository::diff(const std::string &identifier, std::int64_t area)
{
    // session() dereferences opened_, so diff can only be used after open().
    return session().call("_get_diff", identifier, area);
}

} // namespace kelvo::test
