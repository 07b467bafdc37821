// The virtual operations of EditorVCSInterface, in slot order, with the
// ptrcall form of their arguments and result.
#include <kelvo_host/operations.hpp>

namespace kelvo::host {

namespace {

// Short aliases that keep each signature row below on one line; the anonymous namespace keeps them
// inside this file.
constexpr ArgumentKind S = ArgumentKind::string;
constexpr ArgumentKind I = ArgumentKind::integer;
constexpr ArgumentKind B = ArgumentKind::boolean;

} // namespace

// A function-local static vector, built once on the first call with thread-safe initialization.
// The returned span views it, so it and the signatures it points to stay valid for the rest of the
// program.
std::span<const OperationSignature> vcs_operations() {
    static const std::vector<OperationSignature> operations{
        {"_initialize", {S}, ResultKind::boolean},
        {"_set_credentials", {S, S, S, S, S}, ResultKind::none},
        {"_get_modified_files_data", {}, ResultKind::array},
        {"_stage_file", {S}, ResultKind::none},
        {"_unstage_file", {S}, ResultKind::none},
        {"_discard_file", {S}, ResultKind::none},
        {"_commit", {S}, ResultKind::none},
        {"_get_diff", {S, I}, ResultKind::array},
        {"_shut_down", {}, ResultKind::boolean},
        {"_get_vcs_name", {}, ResultKind::string},
        {"_get_previous_commits", {I}, ResultKind::array},
        {"_get_branch_list", {}, ResultKind::array},
        {"_get_remotes", {}, ResultKind::array},
        {"_create_branch", {S}, ResultKind::none},
        {"_remove_branch", {S}, ResultKind::none},
        {"_create_remote", {S, S}, ResultKind::none},
        {"_remove_remote", {S}, ResultKind::none},
        {"_get_current_branch_name", {}, ResultKind::string},
        {"_checkout_branch", {S}, ResultKind::boolean},
        {"_pull", {S}, ResultKind::none},
        {"_push", {S, B}, ResultKind::none},
        {"_fetch", {S}, ResultKind::none},
        {"_get_line_diff", {S, S}, ResultKind::array},
    };
    return operations;
}

// A linear, case-sensitive search over the 23 rows; the first exact match wins. For example,
// "_get_diff" finds the row with {S, I}. The pointer aims into the static table and never dangles;
// an unknown name answers null.
const OperationSignature *find_vcs_operation(std::string_view name) {
    for (const auto &operation : vcs_operations()) {
        if (operation.name == name) {
            return &operation;
        }
    }
    return nullptr;
}

// Answers the kind with its article. A value outside the three enumerators, such as one cast from
// an integer, falls through to "a value".
std::string_view to_string(ArgumentKind kind) noexcept {
    switch (kind) {
    case ArgumentKind::string:
        return "a string";
    case ArgumentKind::integer:
        return "an integer";
    case ArgumentKind::boolean:
        return "a boolean";
    }
    return "a value";
}

} // namespace kelvo::host
