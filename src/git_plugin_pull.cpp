// Pull and merge: _pull.
#include "git_plugin.h"

using kelvo::Dictionary;
using kelvo::String;
using kelvo::TypedArray;

// Slot: does nothing until pull is written.
void GitPlugin::_pull(const String &remote)
{
    (void)remote;
    if (!require_libgit2("_pull")) {
        return;
    }
}
