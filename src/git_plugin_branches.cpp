// Local branches: _get_branch_list, _create_branch, _remove_branch, _checkout_branch, _get_current_branch_name.
#include "git_plugin.h"

using kelvo::Dictionary;
using kelvo::String;
using kelvo::TypedArray;

// Slots: they answer their failure results until branches are written.
TypedArray<String> GitPlugin::_get_branch_list()
{
    if (!require_libgit2("_get_branch_list")) {
        return {};
    }
    return {};
}

void GitPlugin::_create_branch(const String &branch_name)
{
    (void)branch_name;
    if (!require_libgit2("_create_branch")) {
        return;
    }
}

void GitPlugin::_remove_branch(const String &branch_name)
{
    (void)branch_name;
    if (!require_libgit2("_remove_branch")) {
        return;
    }
}

bool GitPlugin::_checkout_branch(const String &branch_name)
{
    (void)branch_name;
    if (!require_libgit2("_checkout_branch")) {
        return false;
    }
    return false;
}

String GitPlugin::_get_current_branch_name()
{
    if (!require_libgit2("_get_current_branch_name")) {
        return {};
    }
    return {};
}
