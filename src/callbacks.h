#pragma once

// The callbacks the provider hands to libgit2: remote transfer and credential
// callbacks, the FETCH_HEAD walk of a pull, and the hunks of a line diff.
// Each is a free function reached only through the record or payload that the
// operation passes to libgit2; each is noexcept, since libgit2 is C.

// ---------------------------------------------------------------- remote transfers
//
// The remote callbacks of _fetch, _push and _pull. Five print one line each
// to the editor's output and always answer 0, so no remote message ever stops
// a transfer; the sixth makes a credential from the user's stored set.

#include <git2.h>

#include <cstddef>

struct CredentialSet;

// libgit2's remote-callbacks record with the six callbacks below, and the
// user's credentials as its payload; every other member empty. The record
// owns nothing: the payload points into the provider object, which outlives
// every operation that uses the record.
git_remote_callbacks make_remote_callbacks(const CredentialSet &credentials) noexcept;

// "remote: " + the remote's side-band text, trimmed at both ends.
int sideband_progress_callback(const char *str, int len, void *payload) noexcept;
// "* [new] <new> <ref>" for a reference that did not exist, else
// "[updated] <old>...<new> <ref>", with ids shortened to 7 digits.
int update_tips_callback(const char *refname, const git_oid *a, const git_oid *b, void *data) noexcept;
// The download's progress: received objects, then the resolution of deltas.
int transfer_progress_callback(const git_indexer_progress *stats, void *payload) noexcept;
// The upload's progress in percent, objects and bytes.
int push_transfer_progress_callback(unsigned int current, unsigned int total, std::size_t bytes,
                                    void *payload) noexcept;
// The remote's verdict on one pushed reference: "[updated] " or "[rejected] ".
int push_update_reference_callback(const char *refname, const char *status, void *data) noexcept;
// A credential from the CredentialSet that `payload` points to: an SSH key
// when a public key path is stored and the remote takes keys, else user and
// password, else the user name alone; GIT_EUSER when the remote takes none of
// these. A user name in the URL wins over the stored one. Nothing of the
// credentials is ever printed or reported.
int credentials_callback(git_credential **out, const char *url, const char *username_from_url,
                         unsigned int allowed_types, void *payload) noexcept;

// ---------------------------------------------------------------- pull
//
// _pull's walk over FETCH_HEAD.

// Copies the id of an entry marked for merge into the git_oid that `payload`
// points to, so that the last such entry wins; answers 0, so that every entry
// is visited.
int fetchhead_foreach_callback(const char *ref_name, const char *remote_url, const git_oid *oid,
                               unsigned int is_merge, void *payload) noexcept;

// ---------------------------------------------------------------- line diff
//
// The hunks of _get_line_diff, one editor record per hunk.

#include <kelvo/dictionary.hpp>
#include <kelvo/typed_array.hpp>

class GitPlugin;

// What _get_line_diff hands libgit2 along with diff_hunk_callback; it lives
// as long as the diff call and owns nothing.
struct LineDiffPayload {
    kelvo::TypedArray<kelvo::Dictionary> *hunks; // receives the records; the operation owns it
    GitPlugin *plugin;                           // the provider, whose editor object makes the records
};

// Appends create_diff_hunk(old start, new start, old lines, new lines) of the
// hunk to the payload's hunks and answers 0, so that every hunk arrives.
int diff_hunk_callback(const git_diff_delta *delta, const git_diff_hunk *hunk, void *payload) noexcept;
