#pragma once

#include <git2.h>

#include <string_view>

// The path as the operations on one file take it: the editor's text without
// trailing slashes, which only say that a folder is meant.
std::string_view without_trailing_slashes(std::string_view path) noexcept;

// Whether a path relative to the working directory names something that the
// operations on one file can act on: a file, link or folder of the working
// tree, reached without passing through a symbolic link; an entry of the
// index or a folder of entries; or an entry of HEAD's tree. A path that is
// absolute, or holds an empty, "." or ".." part, names nothing inside the
// working tree. The index is read again from disk first, as the operations
// do, so that what another program staged counts.
//
// Answers libgit2's code; `named` is meaningful only when that is 0. Without
// a repository there is nothing to look in: the answer is 0 and `named` is
// true, and the operation's own first call reports the missing repository.
int look_up_named_path(git_repository *repository, std::string_view path, bool &named);
