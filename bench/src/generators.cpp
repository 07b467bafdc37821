/*
 * Builds four git repositories with the git command line, one each for status, history, the three
 * diffs and the line diff, under a shared work folder. Each repository's folder name carries the
 * sizes that shaped it, so runs at different scales never share a folder. ensure skips a
 * repository whose ".complete" marker exists next to it; otherwise it wipes any partial leftover,
 * builds it afresh and only then writes the marker. generate finally asks git for the diff
 * repository's last two commits and builds the edited buffer that the line diff compares against
 * the committed file.
 */
#include "generators.hpp"

#include "process.hpp"

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <vector>

namespace kelvo::bench {
namespace fs = std::filesystem;

// The full scale is simply the defaults declared in Sizes.
Sizes full_sizes() { return {}; }

// Smoke-run sizes; status_files stays a multiple of status_folders and 3 * diff_changed (36) stays
// within diff_files (60), so the three diff ranges fit.
Sizes tiny_sizes() {
    Sizes sizes;
    sizes.status_files = 300;
    sizes.status_folders = 10;
    sizes.status_modified_every = 20;
    sizes.status_untracked = 5;
    sizes.history_commits = 40;
    sizes.diff_files = 60;
    sizes.diff_changed = 12;
    sizes.line_diff_lines = 200;
    sizes.line_diff_edits = 5;
    return sizes;
}

namespace {

// Creates the parent folders first and truncates any earlier content; a failed flush throws, so a
// generator never goes on over a half-written file.
void write_file(const fs::path &path, const std::string &text) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out.flush()) {
        throw std::runtime_error("cannot write " + path.string());
    }
}

// Prepends "git" and strips every trailing newline, so a one-line answer such as rev-parse's comes
// back as the bare value.
std::string git_out(const fs::path &repository, std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), "git");
    std::string output = run_checked(arguments, repository);
    while (!output.empty() && output.back() == '\n') {
        output.pop_back();
    }
    return output;
}

void git_init(const fs::path &repository) {
    fs::create_directories(repository);
    // The branch is named main because make_history's fast-import stream writes refs/heads/main
    // and then resets the work tree to it.
    git_out(repository, {"init", "-q", "-b", "main"});
}

// Files written in the same second as the index that lists them are
// "racily clean" and read again by every status; a second between the
// two keeps both sides of the benchmark on the plain stat comparison.
void commit_all(const fs::path &repository, const std::string &message) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    git_out(repository, {"add", "-A"});
    git_out(repository, {"commit", "-q", "-m", message});
}

// A file's text: numbered lines, so that each changed line is its own.
std::string numbered_lines(std::size_t file, std::size_t lines) {
    std::string text;
    for (std::size_t line = 0; line < lines; ++line) {
        text += "file " + std::to_string(file) + " line " + std::to_string(line) + "\n";
    }
    return text;
}

// Two edits far apart, so each changed file has two hunks.
std::string edited(std::string text, const std::string &mark) {
    // Inserts one line after the first line and one before the last; callers always pass 20 lines,
    // so the two marks sit 18 original lines apart.
    const auto first = text.find('\n') + 1;
    text.insert(first, mark + " near the top\n");
    // Searching backwards from size() - 2 skips the final newline and finds the one ending the
    // second-to-last line, so the insert lands just before the last line.
    const auto near_end = text.rfind('\n', text.size() - 2);
    text.insert(near_end + 1, mark + " near the end\n");
    return text;
}

// The marker sits beside the repository, not inside it, so git never lists it and ensure's
// remove_all of the repository leaves it alone.
bool complete(const fs::path &repository) { return fs::exists(repository.string() + ".complete"); }

void mark_complete(const fs::path &repository) { write_file(repository.string() + ".complete", ""); }

// For example, {300, 10, 20, 5} gives "-300-10-20-5".
std::string size_tag(std::initializer_list<std::size_t> numbers) {
    std::string tag;
    for (std::size_t number : numbers) {
        tag += "-" + std::to_string(number);
    }
    return tag;
}

void make_status(const fs::path &repository, const Sizes &sizes) {
    git_init(repository);
    for (std::size_t file = 0; file < sizes.status_files; ++file) {
        // Files go round-robin into folders: with the tiny sizes, 300 files spread over d0 to d9,
        // 30 in each.
        const std::size_t folder = file % sizes.status_folders;
        write_file(repository / ("d" + std::to_string(folder)) / ("f" + std::to_string(file) + ".txt"),
                   numbered_lines(file, 3));
    }
    commit_all(repository, "all files");
    // Every status_modified_every-th file gets a fourth line, which also changes its size; tiny
    // sizes give files 0, 20, ..., 280, fifteen in all.
    for (std::size_t file = 0; file < sizes.status_files; file += sizes.status_modified_every) {
        const std::size_t folder = file % sizes.status_folders;
        write_file(repository / ("d" + std::to_string(folder)) / ("f" + std::to_string(file) + ".txt"),
                   numbered_lines(file, 4));
    }
    // Untracked files land in the first folders; tiny sizes put new0.txt to new4.txt in d0 to d4.
    for (std::size_t file = 0; file < sizes.status_untracked; ++file) {
        write_file(repository / ("d" + std::to_string(file % sizes.status_folders)) /
                       ("new" + std::to_string(file) + ".txt"),
                   "untracked\n");
    }
}

// Linear commits through git fast-import, by authors in several time zones.
void make_history(const fs::path &repository, const Sizes &sizes) {
    git_init(repository);
    struct Author {
        const char *name;
        const char *email;
        const char *zone;
    };
    const Author authors[] = {{"Ada Lovelace", "ada@example.org", "+0000"},
                              {"Grace Hopper", "grace@example.org", "-0500"},
                              {"Kato Haruki", "kato@example.jp", "+0900"},
                              {"Priya N\xC3\xA1rayan", "priya@example.in", "+0530"},
                              {"J\xC3\xBCrgen Weber", "juergen@example.de", "+0100"},
                              {"Ana Souza", "ana@example.br", "-0300"}};
    std::ostringstream stream;
    std::int64_t when = 1600000000;
    // The timestamp starts at a fixed value and grows by 61 for each commit, and the six authors
    // take turns.
    for (std::size_t commit = 0; commit < sizes.history_commits; ++commit, when += 61) {
        const Author &author = authors[commit % std::size(authors)];
        const std::string message =
            "Change " + std::to_string(commit) + "\n\nWhy change " + std::to_string(commit) + " was made.\n";
        const std::string content = "version " + std::to_string(commit) + "\n";
        // One fast-import commit record: each data length is the byte size of the text after it,
        // and the single file change touches f0.txt to f49.txt in turn, so history rewrites 50
        // files over and over.
        stream << "commit refs/heads/main\n"
               << "author " << author.name << " <" << author.email << "> " << when << " " << author.zone << "\n"
               << "committer " << author.name << " <" << author.email << "> " << when << " " << author.zone << "\n"
               << "data " << message.size() << "\n"
               << message << "M 100644 inline f" << (commit % 50) << ".txt\n"
               << "data " << content.size() << "\n"
               << content << "\n";
    }
    // The whole stream goes to git fast-import's standard input in one call; a failure throws
    // through run_checked.
    run_checked({"git", "fast-import", "--quiet"}, repository, stream.str());
    // fast-import only writes objects and the branch, so a hard reset fills the index and work
    // tree from main.
    git_out(repository, {"reset", "-q", "--hard"});
}

void make_diff(const fs::path &repository, const Sizes &sizes) {
    git_init(repository);
    // Files sit under diff_tree in up to 100 folders chosen by file % 100.
    const auto path_of = [&](std::size_t file) {
        return repository / diff_tree / ("d" + std::to_string(file % 100)) / ("f" + std::to_string(file) + ".txt");
    };
    for (std::size_t file = 0; file < sizes.diff_files; ++file) {
        write_file(path_of(file), numbered_lines(file, 20));
    }
    commit_all(repository, "all files");
    // Three disjoint ranges of diff_changed files each: [0, c) changes in the last commit, [c, 2c)
    // is staged, [2c, 3c) is only in the work tree; with the tiny sizes these are files 0-11,
    // 12-23 and 24-35.
    for (std::size_t file = 0; file < sizes.diff_changed; ++file) {
        write_file(path_of(file), edited(numbered_lines(file, 20), "committed"));
    }
    commit_all(repository, "change in the last commit");
    for (std::size_t file = sizes.diff_changed; file < 2 * sizes.diff_changed; ++file) {
        write_file(path_of(file), edited(numbered_lines(file, 20), "staged"));
    }
    // Staging happens before the third range is written, so those edits stay unstaged.
    git_out(repository, {"add", "-A"});
    for (std::size_t file = 2 * sizes.diff_changed; file < 3 * sizes.diff_changed; ++file) {
        write_file(path_of(file), edited(numbered_lines(file, 20), "unstaged"));
    }
}

std::string line_diff_text(const Sizes &sizes, bool edited_buffer) {
    std::string text;
    const std::size_t spacing = sizes.line_diff_lines / sizes.line_diff_edits;
    for (std::size_t line = 0; line < sizes.line_diff_lines; ++line) {
        if (edited_buffer && line % spacing == spacing / 2) {
            text += "an edited line " + std::to_string(line) + " that the user is typing\n";
        } else {
            text += "    let value_" + std::to_string(line) + " = compute(" + std::to_string(line) + ");\n";
        }
    }
    return text;
}

// Only the unedited text is committed; the edited version lives solely in
// Repositories::line_diff_buffer.
void make_line_diff(const fs::path &repository, const Sizes &sizes) {
    git_init(repository);
    write_file(repository / line_diff_file, line_diff_text(sizes, false));
    commit_all(repository, "the file");
}

// The marker is written only after make returns, so a run that throws midway leaves no marker and
// the next run rebuilds from scratch.
template <class Make> void ensure(const fs::path &repository, const Sizes &sizes, Make make) {
    if (complete(repository)) {
        return;
    }
    fs::remove_all(repository);
    make(repository, sizes);
    mark_complete(repository);
}

} // namespace

// Folder names come from size_tag, so changing any size that shapes a repository gives it a new
// folder rather than reusing a stale one.
Repositories generate(const fs::path &work, const Sizes &sizes) {
    Repositories repositories;
    repositories.status =
        work / ("status" + size_tag({sizes.status_files, sizes.status_folders, sizes.status_modified_every,
                                      sizes.status_untracked}));
    repositories.history = work / ("history" + size_tag({sizes.history_commits}));
    repositories.diff = work / ("diff" + size_tag({sizes.diff_files, sizes.diff_changed}));
    repositories.line_diff = work / ("line-diff" + size_tag({sizes.line_diff_lines}));
    ensure(repositories.status, sizes, make_status);
    ensure(repositories.history, sizes, make_history);
    ensure(repositories.diff, sizes, make_diff);
    ensure(repositories.line_diff, sizes, make_line_diff);
    // HEAD~1 is the "all files" commit and HEAD the one that changed the first diff_changed files;
    // both hashes are read even when the repository was reused.
    repositories.diff_parent = git_out(repositories.diff, {"rev-parse", "HEAD~1"});
    repositories.diff_last = git_out(repositories.diff, {"rev-parse", "HEAD"});
    repositories.line_diff_buffer = line_diff_text(sizes, true);
    return repositories;
}

} // namespace kelvo::bench
