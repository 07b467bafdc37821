#pragma once

#include <git2.h>

#include <array>
#include <string>
#include <string_view>

// A pathspec that matches one path of the working tree exactly, and the
// files below it when it is a folder, for the libgit2 calls that take paths
// only as patterns (adding to the index, resetting it, checking it out).
//
// libgit2 reads a pathspec as a pattern whatever its flags say: "*", "?" and
// "[" match other names, "\" escapes, a leading "!" negates, a leading "#"
// makes the whole entry a comment (which then matches every path), and
// trailing spaces are dropped. So every character that means something to
// its parser is escaped, which leaves a pattern that only the path itself
// matches; a second pattern, the escaped path followed by "/*", stands for
// the files inside a folder of that name. Carriage returns are written as
// the one-character class "[\r]", since the parser drops a final one even
// when it is escaped.
class LiteralPathspec {
public:
    explicit LiteralPathspec(std::string_view path);
    LiteralPathspec(const LiteralPathspec &) = delete;
    LiteralPathspec &operator=(const LiteralPathspec &) = delete;

    // Valid while this object lives. libgit2 takes the strings as mutable but
    // only reads them.
    [[nodiscard]] const git_strarray *get() const noexcept { return &list_; }

private:
    std::string path_;
    std::string inside_;
    std::array<char *, 2> strings_{};
    git_strarray list_{};
};
