// Remotes of the repository: _get_remotes, _create_remote, _remove_remote.
#include "git_plugin.h"
#include "utf8_buffer.h"

#include <git2/sys/errors.h>

using kelvo::String;
using kelvo::TypedArray;

namespace {

// The lines that the reports of this file carry; the user sees them.
constexpr std::int32_t remote_list_line = 363;
constexpr std::int32_t remote_create_line = 301;
constexpr std::int32_t remote_delete_line = 311;

// The list of names that git_remote_list fills, released on every path out.
// It starts empty, so releasing it is harmless when libgit2 filled nothing.
class RemoteNameList {
public:
    RemoteNameList() noexcept = default;
    RemoteNameList(const RemoteNameList &) = delete;
    RemoteNameList &operator=(const RemoteNameList &) = delete;
    ~RemoteNameList() { git_strarray_dispose(&list_); }

    [[nodiscard]] git_strarray *out() noexcept { return &list_; }
    [[nodiscard]] const git_strarray &get() const noexcept { return list_; }

private:
    git_strarray list_{nullptr, 0};
};

// Two of these calls take an absent repository (after an _initialize that
// opened none) for something it is not: the listing reads its configuration
// through a null pointer, and creating makes an in-memory remote that nothing
// keeps, answering success. They get this refusal instead, worded as libgit2
// refuses a missing argument elsewhere, so that the step's check reports it.
int refuse_absent_repository()
{
    git_error_set_str(GIT_ERROR_INVALID, "invalid argument: 'repo'");
    return GIT_ERROR;
}

} // namespace

TypedArray<String> GitPlugin::_get_remotes()
{
    if (!require_libgit2("_get_remotes")) {
        return {};
    }
    RemoteNameList names;
    const int listed = repository ? git_remote_list(names.out(), repository.get()) : refuse_absent_repository();
    if (check_git_result(listed, "_get_remotes", source_file, remote_list_line, "Could not get list of remotes", {})) {
        return {};
    }

    // In the order libgit2 gives them (by name), nothing left out.
    TypedArray<String> remotes;
    for (std::size_t index = 0; index < names.get().count; ++index) {
        remotes.push_back(String::utf8(names.get().strings[index]));
    }
    return remotes;
}

void GitPlugin::_create_remote(const String &remote_name, const String &remote_url)
{
    if (!require_libgit2("_create_remote")) {
        return;
    }
    const std::optional<Utf8Buffer> name = Utf8Buffer::of(remote_name, "_create_remote");
    const std::optional<Utf8Buffer> url = name ? Utf8Buffer::of(remote_url, "_create_remote") : std::nullopt;
    if (!name || !url) {
        return;
    }
    // The remote is only configured here; the object libgit2 hands back is
    // released at once.
    RemoteHandle remote;
    check_git_result(repository ? git_remote_create(remote.out(), repository.get(), name->get(), url->get())
                                : refuse_absent_repository(),
                     "_create_remote", source_file, remote_create_line, "Could not create remote", {});
}

void GitPlugin::_remove_remote(const String &remote_name)
{
    if (!require_libgit2("_remove_remote")) {
        return;
    }
    const std::optional<Utf8Buffer> name = Utf8Buffer::of(remote_name, "_remove_remote");
    if (!name) {
        return;
    }
    check_git_result(git_remote_delete(repository.get(), name->get()), "_remove_remote", source_file,
                     remote_delete_line, "Could not delete remote " + remote_name, {});
}
