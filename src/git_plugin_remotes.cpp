// Remotes of the repository: _get_remotes, _create_remote, _remove_remote.
#include "git_plugin.h"

using kelvo::Dictionary;
using kelvo::String;
using kelvo::TypedArray;

// Slots: they answer their failure results until remotes are written.
TypedArray<String> GitPlugin::_get_remotes()
{
    if (!require_libgit2("_get_remotes")) {
        return {};
    }
    return {};
}

void GitPlugin::_create_remote(const String &remote_name, const String &remote_url)
{
    (void)remote_name;
    (void)remote_url;
    if (!require_libgit2("_create_remote")) {
        return;
    }
}

void GitPlugin::_remove_remote(const String &remote_name)
{
    (void)remote_name;
    if (!require_libgit2("_remove_remote")) {
        return;
    }
}
