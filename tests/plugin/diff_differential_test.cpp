// _get_diff against git's own diff: on generated files and changes (lines
// added, removed and replaced, repeated lines, Windows line endings, missing
// final newlines, text outside ASCII), each tree area must give the same
// files, hunk headers, line origins, line numbers and contents as
// `git diff -U2 --no-renames` of the same two sides.
#include "diff_records.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <random>
#include <regex>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace {

namespace fs = std::filesystem;
using kelvo::host::OutputRecord;
using kelvo::test::CallOutcome;
using kelvo::test::commit_area;
using kelvo::test::diff_files;
using kelvo::test::DiffFile;
using kelvo::test::DiffHunk;
using kelvo::test::DiffLine;
using kelvo::test::DiffRepository;
using kelvo::test::no_newline_notice;
using kelvo::test::staged_area;
using kelvo::test::unstaged_area;
using Files = std::vector<DiffFile>;

// ---------------------------------------------------------------- git's diff

// The hunk header "@@ -a[,b] +c[,d] @@ ...": a count left out is 1.
DiffHunk parse_hunk_header(const std::string &header)
{
    static const std::regex pattern(R"(^@@ -(\d+)(?:,(\d+))? \+(\d+)(?:,(\d+))? @@)");
    std::smatch match;
    if (!std::regex_search(header, match, pattern)) {
        throw std::runtime_error("a hunk header git does not write: " + header);
    }
    const auto number = [&match](std::size_t group) -> std::int64_t {
        return match[group].matched ? std::stoll(match[group].str()) : 1;
    };
    return {number(1), number(3), number(2), number(4), {}};
}

// git's unified diff as the records the editor gets: paths from the
// "diff --git" line (the generated names hold no spaces), hunks with their
// lines numbered from the header, and git's "\ No newline at end of file"
// turned into libgit2's marker behind the line that it follows.
Files parse_git_diff(const std::string &text)
{
    Files files;
    DiffHunk *hunk = nullptr;
    std::int64_t old_line = 0;
    std::int64_t new_line = 0;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        const std::string line = text.substr(start, end - start);
        start = end + 1;

        if (line.starts_with("diff --git a/")) {
            const std::size_t b = line.find(" b/");
            const std::string path = line.substr(b + 3);
            files.push_back({path, path, {}});
            hunk = nullptr;
        } else if (line.starts_with("@@ ")) {
            hunk = &files.back().hunks.emplace_back(parse_hunk_header(line));
            old_line = hunk->old_start;
            new_line = hunk->new_start;
        } else if (hunk == nullptr) {
            continue; // the file's header lines: index, modes, ---, +++
        } else if (line.starts_with(' ')) {
            hunk->lines.push_back({new_line++, old_line++, line.substr(1) + "\n", " "});
        } else if (line.starts_with('-')) {
            hunk->lines.push_back({-1, old_line++, line.substr(1) + "\n", "-"});
        } else if (line.starts_with('+')) {
            hunk->lines.push_back({new_line++, -1, line.substr(1) + "\n", "+"});
        } else if (line.starts_with('\\')) {
            DiffLine &last = hunk->lines.back();
            last.content.pop_back();
            const std::string status = last.status == "-" ? ">" : last.status == "+" ? "<" : "=";
            hunk->lines.push_back({last.new_line, last.old_line, no_newline_notice, status});
        } else {
            throw std::runtime_error("a diff line git does not write: " + line);
        }
    }
    return files;
}

// ---------------------------------------------------------------- generated files

// Few distinct lines, so that changes meet repeated lines as they do in code.
const std::vector<std::string> vocabulary = {
    "alpha",
    "beta",
    "gamma",
    "{",
    "}",
    "",
    "return 0;",
    "    indented",
    "gr\xC3\xBC\xC3\x9F"
    "e",
    "\xE6\x97\xA5\xE6\x9C\xAC",
    "x",
    "y",
};

struct GeneratedFile {
    std::vector<std::string> lines;
    std::string ending = "\n";
    bool final_newline = true;

    [[nodiscard]] std::string text() const
    {
        std::string text;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            text += lines[i];
            if (i + 1 < lines.size() || final_newline) {
                text += ending;
            }
        }
        return text;
    }
};

class Generator {
public:
    explicit Generator(unsigned seed) : random_(seed) {}

    std::size_t below(std::size_t bound) { return std::uniform_int_distribution<std::size_t>(0, bound - 1)(random_); }
    bool chance(int percent) { return below(100) < static_cast<std::size_t>(percent); }
    std::string word() { return vocabulary[below(vocabulary.size())]; }

    GeneratedFile file()
    {
        GeneratedFile file;
        const std::size_t count = below(60);
        for (std::size_t i = 0; i < count; ++i) {
            file.lines.push_back(word());
        }
        file.ending = chance(25) ? "\r\n" : "\n";
        file.final_newline = !chance(20);
        return file;
    }

    // A few edits at random places: replaced, inserted and removed lines, and
    // now and then a final newline added or taken away.
    void change(GeneratedFile &file)
    {
        const std::size_t edits = 1 + below(4);
        for (std::size_t edit = 0; edit < edits; ++edit) {
            const std::size_t kind = below(4);
            if (kind == 0 && !file.lines.empty()) {
                file.lines[below(file.lines.size())] = word();
            } else if (kind == 1 || file.lines.empty()) {
                const std::size_t at = below(file.lines.size() + 1);
                const std::size_t count = 1 + below(3);
                for (std::size_t i = 0; i < count; ++i) {
                    file.lines.insert(file.lines.begin() + static_cast<std::ptrdiff_t>(at), word());
                }
            } else if (kind == 2) {
                const std::size_t at = below(file.lines.size());
                const std::size_t count = std::min(file.lines.size() - at, 1 + below(3));
                file.lines.erase(file.lines.begin() + static_cast<std::ptrdiff_t>(at),
                                 file.lines.begin() + static_cast<std::ptrdiff_t>(at + count));
            } else {
                file.final_newline = !file.final_newline;
            }
        }
    }

private:
    std::mt19937 random_;
};

// The generated files of the repository by path, all under "gen/".
class GeneratedTree {
public:
    explicit GeneratedTree(Generator &generator) : generator_(generator) {}

    void add(const std::string &path) { files_.push_back({path, generator_.file()}); }
    void change_some(int percent)
    {
        for (Entry &entry : files_) {
            if (generator_.chance(percent)) {
                generator_.change(entry.file);
            }
        }
    }
    void write_all(const std::function<void(const std::string &, const std::string &)> &write) const
    {
        for (const Entry &entry : files_) {
            write(entry.path, entry.file.text());
        }
    }
    // Takes one file out of the tree and answers its path.
    std::string remove_one()
    {
        const std::size_t index = generator_.below(files_.size());
        std::string path = files_[index].path;
        files_.erase(files_.begin() + static_cast<std::ptrdiff_t>(index));
        return path;
    }

private:
    struct Entry {
        std::string path;
        GeneratedFile file;
    };
    Generator &generator_;
    std::vector<Entry> files_;
};

constexpr const char *empty_tree = "4b825dc642cb6eb9a060e54bf8d69288fbee4904";

class DiffAgainstGit : public DiffRepository, public testing::WithParamInterface<unsigned> {
protected:
    // git's diff with the operation's options: two lines of context, hunks
    // joined only when they touch, no rename detection, and none of git's
    // own refinements that libgit2 is not asked for here.
    Files git_diff(std::vector<std::string> sides)
    {
        std::vector<std::string> arguments = {"-c",
                                              "core.quotePath=false",
                                              "diff",
                                              "--no-ext-diff",
                                              "--no-color",
                                              "--no-indent-heuristic",
                                              "--no-renames",
                                              "-U2",
                                              "--inter-hunk-context=0"};
        arguments.insert(arguments.end(), sides.begin(), sides.end());
        return parse_git_diff(run(arguments));
    }

    void expect_same_as_git(const std::string &identifier, std::int64_t area, const Files &expected)
    {
        ASSERT_FALSE(expected.empty()) << "the generated change changed nothing";
        const CallOutcome outcome = diff(identifier, area);
        EXPECT_EQ(outcome.output, std::vector<OutputRecord>{});
        EXPECT_EQ(diff_files(outcome.result), expected);
    }
};

TEST_P(DiffAgainstGit, EveryAreaMatchesGitDiff)
{
    Generator generator(GetParam());
    GeneratedTree tree(generator);
    for (const char *path : {"gen/a.txt", "gen/b.txt", "gen/c.txt", "gen/sub/d.txt", "gen/sub/e.txt",
                             "gen/\xC3\xBC-f.txt", "gen/\xE6\x97\xA5/g.txt"}) {
        tree.add(path);
    }
    const auto write_to_work = [this](const std::string &path, const std::string &text) { write(path, text); };
    tree.write_all(write_to_work);
    const std::string root = commit("root");

    // A commit that changes, removes and adds files.
    tree.change_some(60);
    fs::remove(work() / tree.remove_one());
    tree.add("gen/sub/new-in-commit.txt");
    tree.write_all(write_to_work);
    const std::string second = commit("second");

    // Staged changes of the same kinds.
    tree.change_some(50);
    run({"rm", "-q", tree.remove_one()});
    tree.add("gen/new-staged.txt");
    tree.write_all(write_to_work);
    run({"add", "gen"});

    // Changes in the working tree on top of them; no untracked files, which
    // git's diff does not show.
    tree.change_some(50);
    fs::remove(work() / tree.remove_one());
    tree.write_all(write_to_work);

    open();
    {
        SCOPED_TRACE("root commit");
        expect_same_as_git(root, commit_area, git_diff({empty_tree, root}));
    }
    {
        SCOPED_TRACE("second commit");
        expect_same_as_git(second, commit_area, git_diff({root, second}));
    }
    {
        SCOPED_TRACE("staged");
        expect_same_as_git("gen", staged_area, git_diff({"--cached", "--", "gen"}));
    }
    {
        SCOPED_TRACE("unstaged");
        expect_same_as_git("gen", unstaged_area, git_diff({"--", "gen"}));
    }
}

INSTANTIATE_TEST_SUITE_P(Seeds, DiffAgainstGit, testing::Range(1U, 13U));

} // namespace
