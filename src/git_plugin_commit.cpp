// Commits, plain and merge: _commit.
#include "git_plugin.h"

using kelvo::Dictionary;
using kelvo::String;
using kelvo::TypedArray;

// Slot: does nothing until commits are written.
void GitPlugin::_commit(const String &message)
{
    (void)message;
    if (!require_libgit2("_commit")) {
        return;
    }
}
