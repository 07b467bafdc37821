#pragma once

#include <kelvo/string.hpp>

// The messages that _fetch, _push and _pull share for the same two steps.

inline kelvo::String remote_lookup_message(const kelvo::String &remote)
{
    return "Could not lookup remote \"" + remote + "\"";
}

// A refused credential is the usual cause of a failed connection, hence the
// advice.
inline kelvo::String remote_connect_message(const kelvo::String &remote)
{
    return "Could not connect to remote \"" + remote +
           "\". Are your credentials correct? Try using a PAT token (in case you are using Github) as your password";
}
