#pragma once

#include <git2.h>

// The fetch options of _fetch and _pull: libgit2's defaults (the remote's own
// prune and tag settings, FETCH_HEAD written, full history, no proxy) with
// the operation's remote callbacks. Both fetches use the same record so that
// a pull downloads exactly as a fetch does.
git_fetch_options fetch_options_with(const git_remote_callbacks &callbacks) noexcept;
