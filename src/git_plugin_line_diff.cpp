// The line diff of an editor buffer against the index: _get_line_diff.
#include "git_plugin.h"

using kelvo::Dictionary;
using kelvo::String;
using kelvo::TypedArray;

// Slot: answers its failure result until the line diff is written.
TypedArray<Dictionary> GitPlugin::_get_line_diff(const String &file_path, const String &text)
{
    (void)file_path;
    (void)text;
    if (!require_libgit2("_get_line_diff")) {
        return {};
    }
    return {};
}
