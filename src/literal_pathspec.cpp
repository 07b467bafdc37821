#include "literal_pathspec.h"

namespace {

// Characters that libgit2's pathspec parser or its matcher gives a meaning:
// wildcards, the escape, negation, comments, and the blanks that it trims or
// stops at.
constexpr std::string_view special_characters = "\\*?[]!# \t\n\v\f";

std::string escaped(std::string_view path)
{
    std::string pattern;
    pattern.reserve(path.size() * 2);
    for (const char character : path) {
        if (character == '\r') {
            pattern += "[\r]";
            continue;
        }
        if (special_characters.find(character) != std::string_view::npos) {
            pattern += '\\';
        }
        pattern += character;
    }
    return pattern;
}

} // namespace

LiteralPathspec::LiteralPathspec(std::string_view path) : path_(escaped(path)), inside_(path_ + "/*")
{
    strings_ = {path_.data(), inside_.data()};
    list_ = {strings_.data(), strings_.size()};
}
