// The repositories the benchmark measures on, made with the git command line
// in folders of their own, and the edited buffer of the line diff.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

namespace kelvo::bench {

struct Sizes {
    // Status: files in folders, a share of them modified, and new files.
    std::size_t status_files = 100000;
    std::size_t status_folders = 1000;
    std::size_t status_modified_every = 100; // 1%
    std::size_t status_untracked = 200;
    // History: linear commits.
    std::size_t history_commits = 20000;
    // Diffs: the last commit, the index and the working tree each change
    // their own diff_changed files of diff_files.
    std::size_t diff_files = 10000;
    std::size_t diff_changed = 2000;
    // Line diff: one file and its buffer with scattered edits.
    std::size_t line_diff_lines = 10000;
    std::size_t line_diff_edits = 50;
};

Sizes full_sizes();
Sizes tiny_sizes();

// The folder in the diff repository that the staged and unstaged diffs are
// asked about.
inline constexpr const char *diff_tree = "tree";
// The file of the line diff repository.
inline constexpr const char *line_diff_file = "big.txt";

struct Repositories {
    std::filesystem::path status;
    std::filesystem::path history;
    std::filesystem::path diff;
    std::filesystem::path line_diff;
    std::string diff_parent; // the commit before the diff repository's last
    std::string diff_last;
    std::string line_diff_buffer; // the edited text of line_diff_file
};

// Makes the repositories under `work`, or finds them there from an earlier
// run with the same sizes.
Repositories generate(const std::filesystem::path &work, const Sizes &sizes);

} // namespace kelvo::bench
