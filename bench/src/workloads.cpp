/*
 * Defines the measured operations and counts the work each way did, so that runs can be compared.
 * The plugin's answer, whether a host Value or its JSON form, goes through one counting template;
 * the git command line's text output is scanned line by line; and the bare libgit2 routines count
 * while making the same calls. operations builds the list from the generated repositories and
 * sizes, and run_bare dispatches an Operation by its Kind. Fields a way does not count stay at -1,
 * and two Work values are equal only when every field matches.
 */
#include "workloads.hpp"

#include <git2.h>
#include <nlohmann/json.hpp>

#include <stdexcept>
#include <string_view>

namespace kelvo::bench {

using host::Value;

// Joins the counted fields as "N name" with ", " between them and skips any left at -1; files 3
// and hunks 5 with the rest -1 give "3 files, 5 hunks", and a Work with nothing counted gives an
// empty string.
std::string describe(const Work &work) {
    std::string text;
    const auto add = [&text](const char *name, std::int64_t count) {
        if (count >= 0) {
            text += (text.empty() ? "" : ", ") + std::to_string(count) + " " + name;
        }
    };
    add("files", work.files);
    add("hunks", work.hunks);
    add("lines", work.lines);
    add("commits", work.commits);
    return text;
}

// Six operations: status, history, three diffs sharing one repository, and the line diff. Each
// pairs the plugin call and its arguments with the git arguments whose output is counted for
// comparison.
std::vector<Operation> operations(const Repositories &repositories, const Sizes &sizes) {
    std::vector<Operation> list;
    // -uall lists files inside untracked directories one by one, as the bare call's recurse flag
    // does.
    list.push_back({.name = "status",
                    .kind = Kind::status,
                    .repository = repositories.status,
                    .call = "_get_modified_files_data",
                    .arguments = {},
                    .git_arguments = {"status", "--porcelain=v2", "-uall"}});
    list.push_back({.name = "history",
                    .kind = Kind::history,
                    .repository = repositories.history,
                    .call = "_get_previous_commits",
                    // Records for counters 0 to max_commits: one fewer asks for all.
                    .arguments = {Value(static_cast<std::int64_t>(sizes.history_commits) - 1)},
                    .git_arguments = {"log", "--date-order"},
                    .revision = {},
                    .text = {}});
    // The plugin's second argument and diff_area share numbering, and -U2 with --no-renames
    // matches the bare call's two context lines and its lack of rename detection.
    list.push_back({.name = "diff unstaged",
                    .kind = Kind::diff,
                    .repository = repositories.diff,
                    .call = "_get_diff",
                    .arguments = {Value::text(diff_tree), Value(2)},
                    .git_arguments = {"diff", "-U2", "--no-renames", "--", diff_tree},
                    .diff_area = 2});
    // --cached compares the index with HEAD, as the bare staged branch does with HEAD's tree.
    list.push_back({.name = "diff staged",
                    .kind = Kind::diff,
                    .repository = repositories.diff,
                    .call = "_get_diff",
                    .arguments = {Value::text(diff_tree), Value(1)},
                    .git_arguments = {"diff", "--cached", "-U2", "--no-renames", "--", diff_tree},
                    .diff_area = 1});
    // The commit itself is passed rather than a path; revision carries it to the bare call, which
    // finds its first parent, while git is given diff_parent explicitly and no path.
    list.push_back({.name = "diff commit",
                    .kind = Kind::diff,
                    .repository = repositories.diff,
                    .call = "_get_diff",
                    .arguments = {Value::text(repositories.diff_last), Value(0)},
                    .git_arguments = {"diff", repositories.diff_parent, repositories.diff_last, "-U2", "--no-renames"},
                    .diff_area = 0,
                    .revision = repositories.diff_last});
    // The buffer goes to the plugin and, as text, to the bare blob-to-buffer diff; with no git
    // arguments, no command line compares.
    list.push_back({.name = "line diff",
                    .kind = Kind::line_diff,
                    .repository = repositories.line_diff,
                    .call = "_get_line_diff",
                    .arguments = {Value::text(line_diff_file), Value::text(repositories.line_diff_buffer)},
                    .git_arguments = {},
                    .text = repositories.line_diff_buffer});
    return list;
}

// ---------------------------------------------------------------- answers

namespace {

// The same count over the host's values and over their JSON form.
struct ValueView {
    const Value &value;
    // Anything that is not an array has size 0 and so counts nothing; at and field still require
    // the expected shapes.
    std::size_t size() const { return value.is<host::Array>() ? value.as<host::Array>().size() : 0; }
    ValueView at(std::size_t index) const { return {value.as<host::Array>()[index]}; }
    ValueView field(const char *key) const { return {value.as<host::Dictionary>().at(key)}; }
};

struct JsonView {
    const nlohmann::ordered_json &json;
    // Same size rule for JSON; at() throws on a missing index or key.
    std::size_t size() const { return json.is_array() ? json.size() : 0; }
    JsonView at(std::size_t index) const { return {json.at(index)}; }
    JsonView field(const char *key) const { return {json.at(key)}; }
};

template <class View> Work count(Kind kind, const View &answer) {
    Work work;
    switch (kind) {
    case Kind::status:
        work.files = static_cast<std::int64_t>(answer.size());
        break;
    case Kind::history:
        work.commits = static_cast<std::int64_t>(answer.size());
        break;
    case Kind::line_diff:
        work.hunks = static_cast<std::int64_t>(answer.size());
        break;
    case Kind::diff:
        work.files = static_cast<std::int64_t>(answer.size());
        // Zeroed only here, so the other kinds leave hunks and lines at -1.
        work.hunks = 0;
        work.lines = 0;
        for (std::size_t file = 0; file < answer.size(); ++file) {
            const auto hunks = answer.at(file).field("hunks");
            work.hunks += static_cast<std::int64_t>(hunks.size());
            for (std::size_t hunk = 0; hunk < hunks.size(); ++hunk) {
                work.lines += static_cast<std::int64_t>(hunks.at(hunk).field("lines").size());
            }
        }
        break;
    }
    return work;
}

} // namespace

Work work_of(Kind kind, const Value &answer) { return count(kind, ValueView{answer}); }

Work work_of(Kind kind, const nlohmann::ordered_json &answer) { return count(kind, JsonView{answer}); }

// Scans git's text one line at a time through views, without copying. History counts lines
// starting "commit ", status counts every line, and diff counts "diff --git " headers as files,
// "@@ " headers as hunks, and context, added or removed lines inside a hunk.
Work work_of_git_output(Kind kind, const std::string &output) {
    Work work;
    std::int64_t lines = 0;
    bool in_hunk = false;
    std::size_t start = 0;
    // Only the counted fields start at 0; the rest stay -1 to match the other ways.
    if (kind == Kind::diff) {
        work.files = work.hunks = work.lines = 0;
    }
    if (kind == Kind::history) {
        work.commits = 0;
    }
    // A last line without '\n' still counts, and a trailing '\n' adds no empty line: "a\nb\n" and
    // "a\nb" both give 2.
    while (start < output.size()) {
        auto end = output.find('\n', start);
        if (end == std::string::npos) {
            end = output.size();
        }
        const std::string_view line(output.data() + start, end - start);
        start = end + 1;
        ++lines;
        if (kind == Kind::history && line.starts_with("commit ")) {
            ++work.commits;
        }
        if (kind != Kind::diff) {
            continue;
        }
        if (line.starts_with("diff --git ")) {
            ++work.files;
            // A new file header ends the hunk, so the "---" and "+++" lines before the next "@@ "
            // are not taken as removed or added lines.
            in_hunk = false;
        } else if (line.starts_with("@@ ")) {
            ++work.hunks;
            in_hunk = true;
        } else if (in_hunk && !line.empty() && (line[0] == ' ' || line[0] == '+' || line[0] == '-')) {
            ++work.lines;
        }
    }
    if (kind == Kind::status) {
        work.files = lines;
    }
    return work;
}

// ---------------------------------------------------------------- bare libgit2

namespace {

// libgit2 returns a negative code on failure; the last error's message, when there is one, is
// added to the thrown text.
void check(int code, const char *what) {
    if (code < 0) {
        const git_error *error = git_error_last();
        throw std::runtime_error(std::string(what) + ": " + (error != nullptr ? error->message : "no message"));
    }
}

// Holds one libgit2 object and frees it with the matching free function when it leaves scope;
// out() hands its slot to a libgit2 constructor, and copying is deleted so nothing is freed twice.
template <class T, void (*Free)(T *)> struct Owned {
    T *pointer = nullptr;
    Owned() = default;
    Owned(const Owned &) = delete;
    Owned &operator=(const Owned &) = delete;
    ~Owned() { Free(pointer); }
    T **out() { return &pointer; }
    T *get() const { return pointer; }
};
using StatusList = Owned<git_status_list, git_status_list_free>;
using Diff = Owned<git_diff, git_diff_free>;
using Patch = Owned<git_patch, git_patch_free>;
using Object = Owned<git_object, git_object_free>;
using Tree = Owned<git_tree, git_tree_free>;
using Commit = Owned<git_commit, git_commit_free>;
using Revwalk = Owned<git_revwalk, git_revwalk_free>;
using Index = Owned<git_index, git_index_free>;
using Reference = Owned<git_reference, git_reference_free>;
using Blob = Owned<git_blob, git_blob_free>;

// Lists index and working-tree status together, with files in untracked directories listed singly
// and case-sensitive order.
Work bare_status(git_repository *repository) {
    git_status_options options = GIT_STATUS_OPTIONS_INIT;
    options.show = GIT_STATUS_SHOW_INDEX_AND_WORKDIR;
    options.flags = GIT_STATUS_OPT_INCLUDE_UNTRACKED | GIT_STATUS_OPT_EXCLUDE_SUBMODULES |
                    GIT_STATUS_OPT_RECURSE_UNTRACKED_DIRS | GIT_STATUS_OPT_RENAMES_HEAD_TO_INDEX |
                    GIT_STATUS_OPT_SORT_CASE_SENSITIVELY;
    StatusList list;
    check(git_status_list_new(list.out(), repository, &options), "status");
    Work work;
    work.files = 0;
    const std::size_t count = git_status_list_entrycount(list.get());
    constexpr unsigned workdir = 0x8F80;
    constexpr unsigned index = 0x1F;
    for (std::size_t i = 0; i < count; ++i) {
        const auto status = static_cast<unsigned>(git_status_byindex(list.get(), i)->status);
        // An entry with bits in both masks adds two, and one with bits in only one mask adds one.
        work.files += ((status & workdir) != 0 ? 1 : 0) + ((status & index) != 0 ? 1 : 0);
    }
    return work;
}

// Walks from HEAD in commit-time order, looking up each commit and reading its id text, message,
// author name and email, so that this work is done and not just the walk.
Work bare_history(git_repository *repository) {
    Revwalk walker;
    check(git_revwalk_new(walker.out(), repository), "revwalk");
    check(git_revwalk_sorting(walker.get(), GIT_SORT_TIME), "sorting");
    check(git_revwalk_push_head(walker.get()), "push HEAD");
    Work work;
    work.commits = 0;
    git_oid id{};
    std::size_t text_bytes = 0;
    while (git_revwalk_next(&id, walker.get()) == 0) {
        Commit commit;
        check(git_commit_lookup(commit.out(), repository, &id), "commit");
        // One byte more than the hex size leaves room for the terminating NUL that git_oid_tostr
        // writes.
        char id_text[GIT_OID_SHA1_HEXSIZE + 1] = {};
        git_oid_tostr(id_text, sizeof id_text, git_commit_id(commit.get()));
        const git_signature *author = git_commit_author(commit.get());
        text_bytes += std::string_view(git_commit_message(commit.get())).size() + std::string_view(author->name).size() +
                      std::string_view(author->email).size();
        ++work.commits;
    }
    // With no bytes read, every field is returned as -1, and that differs from the other ways'
    // counts.
    return text_bytes > 0 ? work : Work{};
}

// Builds one diff for the area, then loads every delta's patch and visits every line, summing
// content bytes so that each line's text is reached; untracked files are included with their
// content.
Work bare_diff(const Operation &operation, git_repository *repository) {
    git_diff_options options = GIT_DIFF_OPTIONS_INIT;
    options.flags = GIT_DIFF_INCLUDE_UNTRACKED | GIT_DIFF_RECURSE_UNTRACKED_DIRS | GIT_DIFF_INCLUDE_TYPECHANGE |
                    GIT_DIFF_DISABLE_PATHSPEC_MATCH | GIT_DIFF_SHOW_UNTRACKED_CONTENT;
    options.ignore_submodules = GIT_SUBMODULE_IGNORE_UNSPECIFIED;
    options.context_lines = 2;
    options.interhunk_lines = 0;
    char *path = const_cast<char *>(diff_tree); // libgit2 only reads the pathspec
    // The commit area takes no pathspec, like its command line.
    if (operation.diff_area != 0) {
        options.pathspec.strings = &path;
        options.pathspec.count = 1;
    }
    Diff diff;
    if (operation.diff_area == 2) {
        check(git_diff_index_to_workdir(diff.out(), repository, nullptr, &options), "unstaged diff");
    } else if (operation.diff_area == 1) {
        Object object;
        // HEAD^{tree} peels HEAD to its tree, which is then looked up as a git_tree for
        // git_diff_tree_to_index.
        check(git_revparse_single(object.out(), repository, "HEAD^{tree}"), "HEAD^{tree}");
        Tree tree;
        check(git_tree_lookup(tree.out(), repository, git_object_id(object.get())), "tree");
        check(git_diff_tree_to_index(diff.out(), repository, tree.get(), nullptr, &options), "staged diff");
    } else {
        Object object;
        check(git_revparse_single(object.out(), repository, operation.revision.c_str()), "revision");
        Commit commit;
        check(git_commit_lookup(commit.out(), repository, git_object_id(object.get())), "commit");
        Commit parent;
        // Parent 0 is the first parent; a root commit has none, and check then throws.
        check(git_commit_parent(parent.out(), commit.get(), 0), "parent");
        Tree commit_tree;
        check(git_commit_tree(commit_tree.out(), commit.get()), "commit tree");
        Tree parent_tree;
        check(git_commit_tree(parent_tree.out(), parent.get()), "parent tree");
        check(git_diff_tree_to_tree(diff.out(), repository, parent_tree.get(), commit_tree.get(), &options),
              "commit diff");
    }
    Work work;
    work.files = static_cast<std::int64_t>(git_diff_num_deltas(diff.get()));
    work.hunks = 0;
    work.lines = 0;
    std::size_t content_bytes = 0;
    for (std::size_t delta = 0; delta < git_diff_num_deltas(diff.get()); ++delta) {
        Patch patch;
        check(git_patch_from_diff(patch.out(), diff.get(), delta), "patch");
        const std::size_t hunks = git_patch_num_hunks(patch.get());
        work.hunks += static_cast<std::int64_t>(hunks);
        for (std::size_t hunk = 0; hunk < hunks; ++hunk) {
            const git_diff_hunk *header = nullptr;
            std::size_t lines = 0;
            check(git_patch_get_hunk(&header, &lines, patch.get(), hunk), "hunk");
            work.lines += static_cast<std::int64_t>(lines);
            for (std::size_t line = 0; line < lines; ++line) {
                const git_diff_line *diff_line = nullptr;
                check(git_patch_get_line_in_hunk(&diff_line, patch.get(), hunk, line), "line");
                content_bytes += diff_line->content_len;
            }
        }
    }
    // A diff with lines but no content bytes is returned with every field -1; an empty diff keeps
    // its zero counts.
    return content_bytes > 0 || work.lines == 0 ? work : Work{};
}

// Hunk callback: adds one to the int64 passed as payload; returning 0 lets the diff go on.
int count_hunk(const git_diff_delta *, const git_diff_hunk *, void *payload) {
    ++*static_cast<std::int64_t *>(payload);
    return 0;
}

// Diffs the index's blob of line_diff_file at stage 0 against the operation's text and counts only
// hunks; a file missing from the index throws.
Work bare_line_diff(const Operation &operation, git_repository *repository) {
    Index index;
    check(git_repository_index(index.out(), repository), "index");
    check(git_index_read(index.get(), 0), "index read");
    const git_index_entry *entry = git_index_get_bypath(index.get(), line_diff_file, 0);
    if (entry == nullptr) {
        throw std::runtime_error("the line diff file is not in the index");
    }
    Reference head;
    check(git_repository_head(head.out(), repository), "HEAD");
    Blob blob;
    check(git_blob_lookup(blob.out(), repository, &entry->id), "blob");
    git_diff_options options{};
    options.version = GIT_DIFF_OPTIONS_VERSION;
    options.flags = GIT_DIFF_INCLUDE_UNTRACKED | GIT_DIFF_DISABLE_PATHSPEC_MATCH;
    options.ignore_submodules = GIT_SUBMODULE_IGNORE_UNSPECIFIED;
    Work work;
    work.hunks = 0;
    // Only the hunk callback is given, so no file, binary or line callback runs; the count reaches
    // work.hunks through the payload.
    check(git_diff_blob_to_buffer(blob.get(), nullptr, operation.text.data(), operation.text.size(), nullptr, &options,
                                  nullptr, nullptr, count_hunk, nullptr, &work.hunks),
          "line diff");
    return work;
}

} // namespace

// Dispatches on kind; the repository must already be open.
Work run_bare(const Operation &operation, git_repository *repository) {
    switch (operation.kind) {
    case Kind::status:
        return bare_status(repository);
    case Kind::history:
        return bare_history(repository);
    case Kind::diff:
        return bare_diff(operation, repository);
    case Kind::line_diff:
        return bare_line_diff(operation, repository);
    }
    // A kind outside the enum returns a Work with every field -1.
    return {};
}

} // namespace kelvo::bench
