#pragma once

// The answer of _get_diff as plain records, and a fixture repository with the
// plugin opened on it, for the tests that compare diffs with a table or with
// git's own.

#include "git_runner.h"
#include "opened_repository.h"
#include "plugin_session.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace kelvo::test {

// The editor's tree areas, by number.
enum DiffArea : std::int64_t { commit_area = 0, staged_area = 1, unstaged_area = 2 };

struct DiffLine {
    std::int64_t new_line = 0;
    std::int64_t old_line = 0;
    std::string content;
    std::string status;

    friend bool operator==(const DiffLine &, const DiffLine &) = default;
    friend void PrintTo(const DiffLine &line, std::ostream *out)
    {
        *out << "{new " << line.new_line << ", old " << line.old_line << ", " << testing::PrintToString(line.content)
             << ", '" << line.status << "'}";
    }
};

struct DiffHunk {
    std::int64_t old_start = 0;
    std::int64_t new_start = 0;
    std::int64_t old_lines = 0;
    std::int64_t new_lines = 0;
    std::vector<DiffLine> lines;

    friend bool operator==(const DiffHunk &, const DiffHunk &) = default;
    friend void PrintTo(const DiffHunk &hunk, std::ostream *out)
    {
        *out << "@@ -" << hunk.old_start << ',' << hunk.old_lines << " +" << hunk.new_start << ',' << hunk.new_lines
             << " @@";
        for (const DiffLine &line : hunk.lines) {
            *out << "\n      ";
            PrintTo(line, out);
        }
    }
};

struct DiffFile {
    std::string new_path;
    std::string old_path;
    std::vector<DiffHunk> hunks;

    friend bool operator==(const DiffFile &, const DiffFile &) = default;
    friend void PrintTo(const DiffFile &file, std::ostream *out)
    {
        *out << "\n  " << file.old_path << " -> " << file.new_path;
        for (const DiffHunk &hunk : file.hunks) {
            *out << "\n    ";
            PrintTo(hunk, out);
        }
    }
};

// The records of one answer, in its order. The answer and its lists must be
// arrays typed to Dictionary whose dictionaries hold exactly what the
// editor's record methods were given; anything else fails the test.
std::vector<DiffFile> diff_files(const host::Value &answer);

// The new paths of the records, in order.
std::vector<std::string> new_paths_of(const std::vector<DiffFile> &files);

// Shorthands for expected lines: a context line with its old and new number,
// an added line, a deleted line.
DiffLine context(std::int64_t old_line, std::int64_t new_line, std::string content);
DiffLine addition(std::int64_t new_line, std::string content);
DiffLine deletion(std::int64_t old_line, std::string content);

// A hunk with its header, in the order of the editor's record method, and
// its lines; a file whose new and old path are the same, with its hunks.
DiffHunk hunk(std::int64_t old_start, std::int64_t new_start, std::int64_t old_lines, std::int64_t new_lines,
              std::vector<DiffLine> lines);
DiffFile changed_file(const std::string &path, std::vector<DiffHunk> hunks);

// The notice that libgit2 gives as the content of an end-of-file marker.
inline const std::string no_newline_notice = "\n\\ No newline at end of file\n";

// A file that arrives whole: one hunk in which every line is added.
DiffFile added_file(const std::string &path, const std::vector<std::string> &lines);

// An empty repository at work() for the git command line to build on, and
// the plugin opened on it by open(), shut down again when the test ends.
class DiffRepository : public testing::Test {
protected:
    void SetUp() override { git_.init(work_); }
    void TearDown() override;

    [[nodiscard]] const GitRunner &git() const { return git_; }
    [[nodiscard]] const std::filesystem::path &work() const { return work_; }

    void write(const std::string &path, const std::string &text) const;
    std::string run(const std::vector<std::string> &arguments) const { return git_(work_, arguments); }
    // Commits everything and answers the new commit's id.
    std::string commit(const std::string &message) const;
    // The id of the commit that HEAD names.
    std::string head() const;

    // Starts the plugin on the repository; the test stops at a failure.
    PluginSession &open();
    PluginSession &session() { return opened_->session(); }
    CallOutcome diff(const std::string &identifier, std::int64_t area);

private:
    GitRunner git_;
    TempDir fixture_{"kelvo-diff"};
    std::filesystem::path work_ = fixture_ / "repository";
    std::optional<OpenedRepository> opened_;
};

} // namespace kelvo::test
