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
#include <string>
#include <vector>

struct CredentialSet;

// A reference that the remote refused to update in a push, with the
// remote's reason, as libgit2 reported them.
struct RefusedReference {
    std::string name;
    std::string reason;
};

// What one network operation shares with its remote callbacks, for as long
// as the operation runs: the user's credentials, the kinds of credential
// already offered, and the references the remote refused.
//
// libgit2 asks for a credential again when the remote refuses one (a wrong
// HTTP password up to 15 times, an SSH key until the server hangs up), so a
// credential made from the same stored texts would be refused again and
// again, and a server that locks accounts after a few failures would lock
// the user out. Each kind is therefore offered once an operation.
struct RemoteExchange {
    explicit RemoteExchange(const CredentialSet &stored) noexcept : credentials(&stored) {}

    const CredentialSet *credentials;
    unsigned int offered_kinds = 0; // GIT_CREDENTIAL_* bits already handed to libgit2
    std::vector<RefusedReference> refused_references;
};

// libgit2's remote-callbacks record with the six callbacks below, and the
// operation's exchange as its payload; every other member empty. The record
// owns nothing: the exchange outlives every libgit2 call that uses it.
git_remote_callbacks make_remote_callbacks(RemoteExchange &exchange) noexcept;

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
// A refused reference is also kept in the RemoteExchange that `data` points
// to (when it is not null), for the push to report once it has ended.
int push_update_reference_callback(const char *refname, const char *status, void *data) noexcept;
// A credential from the stored credentials of the RemoteExchange that
// `payload` points to: an SSH key when a public key path is stored and the
// remote takes keys, else user and password, else the user name alone;
// GIT_EUSER when the remote takes none of these, or when the kind chosen was
// offered before in the same operation (the remote refused it), with libgit2's
// error saying so. A user name in the URL wins over the stored one. Nothing
// of the credentials is ever printed or reported.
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
