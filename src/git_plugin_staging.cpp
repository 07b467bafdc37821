// Staging, unstaging and discarding one file: _stage_file, _unstage_file, _discard_file.
#include "git_plugin.h"

using kelvo::Dictionary;
using kelvo::String;
using kelvo::TypedArray;

// Slots: they do nothing until staging is written.
void GitPlugin::_stage_file(const String &file_path)
{
    (void)file_path;
    if (!require_libgit2("_stage_file")) {
        return;
    }
}

void GitPlugin::_unstage_file(const String &file_path)
{
    (void)file_path;
    if (!require_libgit2("_unstage_file")) {
        return;
    }
}

void GitPlugin::_discard_file(const String &file_path)
{
    (void)file_path;
    if (!require_libgit2("_discard_file")) {
        return;
    }
}
