// Diffs of the working tree, the index and commits: _get_diff.
#include "git_plugin.h"

using kelvo::Dictionary;
using kelvo::String;
using kelvo::TypedArray;

// Slot: answers its failure result until diffs are written.
TypedArray<Dictionary> GitPlugin::_get_diff(const String &identifier, std::int32_t area)
{
    (void)identifier;
    (void)area;
    if (!require_libgit2("_get_diff")) {
        return {};
    }
    return {};
}
