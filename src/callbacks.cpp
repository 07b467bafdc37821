#include "callbacks.h"

// ---------------------------------------------------------------- remote transfers

#include "git_plugin.h"
#include "utf8_buffer.h"

#include <kelvo/string.hpp>
#include <kelvo/utility_functions.hpp>

#include <git2/sys/errors.h>

#include <cstdint>

namespace {

using kelvo::String;
using kelvo::UtilityFunctions;

// An object id as its first 7 hexadecimal digits.
String short_id(const git_oid *id)
{
    char text[8] = {};
    git_oid_tostr(text, sizeof text, id);
    return String::utf8(text);
}

// libgit2's unsigned counts as editor integers, widened without sign
// extension so that they read as the unsigned numbers they are.
std::int64_t count_of(std::uint64_t count) { return static_cast<std::int64_t>(count); }

} // namespace

git_remote_callbacks make_remote_callbacks(RemoteExchange &exchange) noexcept
{
    git_remote_callbacks callbacks = GIT_REMOTE_CALLBACKS_INIT;
    callbacks.sideband_progress = sideband_progress_callback;
    callbacks.credentials = credentials_callback;
    callbacks.transfer_progress = transfer_progress_callback;
    callbacks.update_tips = update_tips_callback;
    callbacks.push_transfer_progress = push_transfer_progress_callback;
    callbacks.push_update_reference = push_update_reference_callback;
    callbacks.payload = &exchange;
    return callbacks;
}

// The printing callbacks run inside libgit2, which is C. The only thing that
// can throw in them is the editor's allocation of a text; a line that cannot
// be made is dropped rather than ending the editor, and the transfer goes on.

int sideband_progress_callback(const char *str, int len, void * /*payload*/) noexcept
{
    try {
        const String text = String::utf8(str, len).strip_edges(true, true);
        UtilityFunctions::print("remote: ", text);
    } catch (...) {
    }
    return 0;
}

int update_tips_callback(const char *refname, const git_oid *a, const git_oid *b, void * /*data*/) noexcept
{
    try {
        const String new_id = short_id(b);
        const String name = String::utf8(refname);
        if (git_oid_is_zero(a) != 0) {
            UtilityFunctions::print("* [new] ", new_id, " ", name);
        } else {
            UtilityFunctions::print("[updated] ", short_id(a), "...", new_id, " ", name);
        }
    } catch (...) {
    }
    return 0;
}

int transfer_progress_callback(const git_indexer_progress *stats, void * /*payload*/) noexcept
{
    try {
        if (stats->received_objects == stats->total_objects) {
            UtilityFunctions::print("Resolving deltas ", count_of(stats->indexed_deltas), "/",
                                    count_of(stats->total_deltas));
        } else if (stats->total_objects != 0) {
            UtilityFunctions::print("Received ", count_of(stats->received_objects), "/",
                                    count_of(stats->total_objects), " objects (", count_of(stats->indexed_objects),
                                    ") in ", count_of(stats->received_bytes), " bytes");
        }
    } catch (...) {
    }
    return 0;
}

int push_transfer_progress_callback(unsigned int current, unsigned int total, std::size_t bytes,
                                    void * /*payload*/) noexcept
{
    try {
        // Formed in 64 bits: current * 100 overflows 32 bits from 42949673 on.
        const std::uint64_t percent = total == 0 ? 100 : std::uint64_t{current} * 100U / total;
        UtilityFunctions::print("Writing Objects: ", count_of(percent), "% (", count_of(current), "/",
                                count_of(total), ", ", count_of(bytes), " bytes done.)");
    } catch (...) {
    }
    return 0;
}

int push_update_reference_callback(const char *refname, const char *status, void *data) noexcept
{
    try {
        if (status != nullptr) {
            UtilityFunctions::print("[rejected] ", String::utf8(refname), " ", String::utf8(status));
            if (data != nullptr) {
                static_cast<RemoteExchange *>(data)->refused_references.push_back({refname, status});
            }
        } else {
            UtilityFunctions::print("[updated] ", String::utf8(refname));
        }
    } catch (...) {
    }
    return 0;
}

namespace {

// The one kind of credential that the stored credentials make for what the
// remote takes, by the rules in order; 0 when none applies.
unsigned int kind_to_offer(const CredentialSet &stored, unsigned int allowed_types) noexcept
{
    if (!stored.ssh_public_key_path.is_empty() && (allowed_types & GIT_CREDENTIAL_SSH_KEY) != 0) {
        return GIT_CREDENTIAL_SSH_KEY;
    }
    if ((allowed_types & GIT_CREDENTIAL_USERPASS_PLAINTEXT) != 0) {
        return GIT_CREDENTIAL_USERPASS_PLAINTEXT;
    }
    if ((allowed_types & GIT_CREDENTIAL_USERNAME) != 0) {
        return GIT_CREDENTIAL_USERNAME;
    }
    return 0;
}

// libgit2's error text when a kind is asked for a second time. libssh2 tells
// a key that the server refused from one whose passphrase did not decrypt it
// only in its own words, and both end here alike.
const char *refusal_of(unsigned int kind) noexcept
{
    switch (kind) {
    case GIT_CREDENTIAL_SSH_KEY:
        return "the remote refused the credentials: the SSH key, or its passphrase did not decrypt it; it is not "
               "offered again";
    case GIT_CREDENTIAL_USERPASS_PLAINTEXT:
        return "the remote refused the credentials: the user name and password; they are not offered again";
    default:
        return "the remote refused the credentials: the user name; it is not offered again";
    }
}

} // namespace

int credentials_callback(git_credential **out, const char * /*url*/, const char *username_from_url,
                         unsigned int allowed_types, void *payload) noexcept
{
    try {
        auto &exchange = *static_cast<RemoteExchange *>(payload);
        const CredentialSet &stored = *exchange.credentials;
        const unsigned int kind = kind_to_offer(stored, allowed_types);
        if (kind == 0) {
            return GIT_EUSER;
        }
        if ((exchange.offered_kinds & kind) != 0) {
            git_error_set_str(GIT_ERROR_NET, refusal_of(kind));
            return GIT_EUSER;
        }
        exchange.offered_kinds |= kind;

        // A credential cut short at a NUL would be another credential: none is
        // made, and the connection fails as for any refused credential.
        constexpr const char *who = "The credentials callback";
        // The URL's user name goes on exactly as libgit2 gave it.
        const std::optional<Utf8Buffer> stored_username = Utf8Buffer::of(stored.username, who);
        if (!stored_username) {
            return GIT_EUSER;
        }
        const char *username = username_from_url != nullptr ? username_from_url : stored_username->get();
        if (kind == GIT_CREDENTIAL_SSH_KEY) {
            const std::optional<Utf8Buffer> public_key = Utf8Buffer::of(stored.ssh_public_key_path, who);
            const std::optional<Utf8Buffer> private_key =
                public_key ? Utf8Buffer::of(stored.ssh_private_key_path, who) : std::nullopt;
            const std::optional<Utf8Buffer> passphrase =
                private_key ? Utf8Buffer::of(stored.ssh_passphrase, who) : std::nullopt;
            if (!passphrase) {
                return GIT_EUSER;
            }
            return git_credential_ssh_key_new(out, username, public_key->get(), private_key->get(), passphrase->get());
        }
        if (kind == GIT_CREDENTIAL_USERPASS_PLAINTEXT) {
            const std::optional<Utf8Buffer> password = Utf8Buffer::of(stored.password, who);
            if (!password) {
                return GIT_EUSER;
            }
            return git_cred_userpass_plaintext_new(out, username, password->get());
        }
        return git_credential_username_new(out, username);
    } catch (...) {
        // Only the copies of the texts can throw (out of memory): no
        // credential can be made, which the connection's check reports.
        return GIT_EUSER;
    }
}

// ---------------------------------------------------------------- pull

int fetchhead_foreach_callback(const char * /*ref_name*/, const char * /*remote_url*/, const git_oid *oid,
                               unsigned int is_merge, void *payload) noexcept
{
    if (is_merge != 0) {
        git_oid_cpy(static_cast<git_oid *>(payload), oid);
    }
    return 0;
}

// ---------------------------------------------------------------- line diff

#include "git_plugin.h"

int diff_hunk_callback(const git_diff_delta * /*delta*/, const git_diff_hunk *hunk, void *payload) noexcept
{
    const auto &line_diff = *static_cast<const LineDiffPayload *>(payload);
    try {
        line_diff.hunks->push_back(
            line_diff.plugin->create_diff_hunk(hunk->old_start, hunk->new_start, hunk->old_lines, hunk->new_lines));
    } catch (...) {
        // A record the editor cannot make (out of memory) would leave an
        // answer with a hunk missing, which would mark the wrong lines.
        // Failing the diff instead drops every hunk, and the diff call's own
        // check reports the failure.
        return GIT_EUSER;
    }
    return 0;
}
