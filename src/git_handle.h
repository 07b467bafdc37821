#pragma once

#include <git2.h>

#include <memory>

// Releases one libgit2 object with the free function of its type. Stateless,
// so a handle costs exactly one pointer.
template <auto Free>
struct GitFree {
    template <typename T>
    void operator()(T *object) const noexcept
    {
        Free(object);
    }
};

// The one owner of one libgit2 object. It is empty or holding, is never
// copied, and releases what it holds when it ends.
//
// adopt() follows how libgit2 hands objects out: an out-parameter that stays
// null (a failed or ignored call) leaves the handle as it was, while a new
// object replaces the old one, which is released only after the new one is
// taken, so the handle never holds a released object.
template <typename T, void (*Free)(T *)>
class GitHandle {
public:
    GitHandle() noexcept = default;
    explicit GitHandle(T *object) noexcept { adopt(object); }

    void adopt(T *object) noexcept
    {
        if (object != nullptr) {
            owner_.reset(object); // stores the new pointer, then frees the old one
        }
    }

    // Empty first, then the object it held is released.
    void reset() noexcept { owner_.reset(); }

    [[nodiscard]] T *get() const noexcept { return owner_.get(); }
    [[nodiscard]] explicit operator bool() const noexcept { return owner_ != nullptr; }

    // Gives the object up without releasing it.
    [[nodiscard]] T *release() noexcept { return owner_.release(); }

    // For a libgit2 call's out-parameter: the call writes into a local
    // pointer, which the handle adopts when the full expression ends, that
    // is after the call's result has been checked in the same expression:
    //
    //   if (check_git_result(git_repository_head(head.out(), repo), ...)) return;
    //
    // This keeps "call, check, adopt" in one line, in that order, whatever
    // the check answers.
    class OutParameter {
    public:
        explicit OutParameter(GitHandle &handle) noexcept : handle_(handle) {}
        OutParameter(const OutParameter &) = delete;
        OutParameter &operator=(const OutParameter &) = delete;
        ~OutParameter() { handle_.adopt(pointer_); }
        operator T **() noexcept { return &pointer_; }

    private:
        GitHandle &handle_;
        T *pointer_ = nullptr;
    };
    [[nodiscard]] OutParameter out() noexcept { return OutParameter(*this); }

private:
    std::unique_ptr<T, GitFree<Free>> owner_;
};

// One alias per libgit2 type that the provider holds.
using RepositoryHandle = GitHandle<git_repository, git_repository_free>;
using IndexHandle = GitHandle<git_index, git_index_free>;
using TreeHandle = GitHandle<git_tree, git_tree_free>;
using CommitHandle = GitHandle<git_commit, git_commit_free>;
using SignatureHandle = GitHandle<git_signature, git_signature_free>;
using ReferenceHandle = GitHandle<git_reference, git_reference_free>;
using ObjectHandle = GitHandle<git_object, git_object_free>;
using BlobHandle = GitHandle<git_blob, git_blob_free>;
using RemoteHandle = GitHandle<git_remote, git_remote_free>;
using RevwalkHandle = GitHandle<git_revwalk, git_revwalk_free>;
using BranchIteratorHandle = GitHandle<git_branch_iterator, git_branch_iterator_free>;
using StatusListHandle = GitHandle<git_status_list, git_status_list_free>;
using DiffHandle = GitHandle<git_diff, git_diff_free>;
using PatchHandle = GitHandle<git_patch, git_patch_free>;
using AnnotatedCommitHandle = GitHandle<git_annotated_commit, git_annotated_commit_free>;

static_assert(sizeof(RepositoryHandle) == sizeof(git_repository *), "a handle is one pointer");
