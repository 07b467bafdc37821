// Fetch and push: _fetch, _push.
#include "git_plugin.h"

using kelvo::Dictionary;
using kelvo::String;
using kelvo::TypedArray;

// Slots: they do nothing until fetch and push are written.
void GitPlugin::_fetch(const String &remote)
{
    (void)remote;
    if (!require_libgit2("_fetch")) {
        return;
    }
}

void GitPlugin::_push(const String &remote, bool force)
{
    (void)remote;
    (void)force;
    if (!require_libgit2("_push")) {
        return;
    }
}
