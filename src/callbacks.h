#pragma once

// The callbacks the provider hands to libgit2: remote transfer and credential
// callbacks, the FETCH_HEAD walk of a pull, and the hunks of a line diff.
// Each is a free function reached only through the record or payload that the
// operation passes to libgit2; each is noexcept, since libgit2 is C.
