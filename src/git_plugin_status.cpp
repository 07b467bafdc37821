// The status listing: _get_modified_files_data.
#include "git_plugin.h"

using kelvo::Dictionary;
using kelvo::String;
using kelvo::TypedArray;

// Slot: answers its failure result until the status listing is written.
TypedArray<Dictionary> GitPlugin::_get_modified_files_data()
{
    if (!require_libgit2("_get_modified_files_data")) {
        return {};
    }
    return {};
}
