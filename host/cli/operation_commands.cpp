/*
 * Builds the kelvo-host subcommands, each turning its command-line arguments into one plugin
 * operation name and a list of argument Values. Several subcommands bind their positionals to the
 * same members, such as path_ and name_. Each callback reads those members when CLI11 runs it
 * after parsing, then hands the result to choose. The chosen OperationRequest is what main later
 * reads through request() to call the plugin. Text named by --text-file, or standard input for -,
 * is read only inside the line-diff callback.
 */
#include "operation_commands.hpp"

#include <kelvo_host/utf8_path.hpp>

#include <array>
#include <fstream>
#include <iostream>
#include <map>
#include <utility>

namespace kelvo::host::cli {

namespace {

// The editor's tree areas.
const std::map<std::string, std::int64_t> tree_areas{{"commit", 0}, {"staged", 1}, {"unstaged", 2}};

// Reads in fixed chunks until the stream ends, so a large buffer never needs its size known in
// advance.
std::string read_all(std::istream &in) {
    std::string text;
    std::array<char, 16384> chunk{};
    // The last, partial chunk fails the read, but gcount still holds its size, so the second test
    // keeps that tail. For example, 20000 bytes arrive as 16384 and then 3616, and the loop ends
    // after a read that got nothing.
    while (in.read(chunk.data(), chunk.size()) || in.gcount() > 0) {
        text.append(chunk.data(), static_cast<std::size_t>(in.gcount()));
    }
    return text;
}

// "-" is standard input.
std::string read_text(const std::string &source) {
    if (source == "-") {
        return read_all(std::cin);
    }
    // Opened in binary mode so that Windows line endings reach the plugin unchanged.
    std::ifstream file(path_from_utf8(source), std::ios::binary);
    if (!file) {
        // Thrown from a callback during parsing, so it reaches main's ParseError handler and ends
        // the run as a usage error.
        throw CLI::ValidationError("--text-file", "cannot read \"" + source + "\"");
    }
    return read_all(file);
}

} // namespace

void OperationCommands::choose(std::string operation, std::vector<Value> arguments) {
    // A later call replaces the stored request; main reads it through request() once parsing is
    // done.
    request_ = OperationRequest{std::move(operation), std::move(arguments)};
}

void OperationCommands::add_path_command(CLI::App &app, const char *name, const char *operation,
                                         const char *description) {
    CLI::App *command = app.add_subcommand(name, description);
    command->add_option("PATH", path_, "The file's path, relative to the working tree")->required();
    // The lambda copies the operation pointer, which must stay valid for as long as the app lives;
    // the string literals passed in here do.
    command->callback([this, operation] { choose(operation, {Value::text(path_)}); });
}

void OperationCommands::add_name_command(CLI::App &parent, const char *name, const char *operation,
                                         const char *description, const char *argument_help) {
    CLI::App *command = parent.add_subcommand(name, description);
    command->add_option("NAME", name_, argument_help)->required();
    command->callback([this, operation] { choose(operation, {Value::text(name_)}); });
}

OperationCommands::OperationCommands(CLI::App &app) {
    // status and the other commands without arguments pass an empty argument list.
    app.add_subcommand("status", "List the changed files (_get_modified_files_data)")->callback([this] {
        choose("_get_modified_files_data", {});
    });
    add_path_command(app, "stage", "_stage_file", "Stage a file (_stage_file)");
    add_path_command(app, "unstage", "_unstage_file", "Unstage a file (_unstage_file)");
    add_path_command(app, "discard", "_discard_file", "Discard a file's unstaged changes (_discard_file)");

    CLI::App *commit = app.add_subcommand("commit", "Commit the staged changes (_commit)");
    commit->add_option("MESSAGE", text_, "The commit message")->required();
    commit->callback([this] { choose("_commit", {Value::text(text_)}); });

    CLI::App *diff = app.add_subcommand("diff", "Show a diff (_get_diff)");
    diff->add_option("IDENTIFIER", path_,
                     "A commit for the commit area; a file or folder path for the staged and unstaged areas")
        ->required();
    diff->add_option("--area", area_, "The tree area")
        ->check(CLI::IsMember({"commit", "staged", "unstaged"}))
        ->capture_default_str();
    // at() cannot throw here because the IsMember check limits area_ to the three keys; for
    // example, --area unstaged passes 2.
    diff->callback([this] { choose("_get_diff", {Value::text(path_), Value(tree_areas.at(area_))}); });

    CLI::App *line_diff =
        app.add_subcommand("line-diff", "Show the hunks between a file's staged version and a text (_get_line_diff)");
    line_diff->add_option("PATH", path_, "The file's path, relative to the working tree")->required();
    line_diff->add_option("--text-file", text_file_, "Where the text comes from; - is standard input")
        ->capture_default_str();
    // The text is read only when line-diff is chosen, so the other commands leave standard input
    // alone.
    line_diff->callback([this] { choose("_get_line_diff", {Value::text(path_), Value::text(read_text(text_file_))}); });

    CLI::App *log = app.add_subcommand("log", "Show the history (_get_previous_commits)");
    log->add_option("-n", count_, "How many commits to show at most")->capture_default_str();
    log->callback([this] { choose("_get_previous_commits", {Value(count_)}); });

    app.add_subcommand("branches", "List the local branches (_get_branch_list)")->callback([this] {
        choose("_get_branch_list", {});
    });
    CLI::App *branch = app.add_subcommand("branch", "Create or remove a branch");
    // A bare branch is a usage error; only its create or remove child chooses an operation.
    branch->require_subcommand(1);
    add_name_command(*branch, "create", "_create_branch", "Create a branch at HEAD (_create_branch)",
                     "The branch's name");
    add_name_command(*branch, "remove", "_remove_branch", "Remove a branch (_remove_branch)", "The branch's name");
    // checkout is added at the top level with the same helper, so it also binds name_.
    add_name_command(app, "checkout", "_checkout_branch", "Check a branch out (_checkout_branch)", "The branch's name");
    app.add_subcommand("current-branch", "Show the current branch (_get_current_branch_name)")->callback([this] {
        choose("_get_current_branch_name", {});
    });

    app.add_subcommand("remotes", "List the remotes (_get_remotes)")->callback([this] {
        choose("_get_remotes", {});
    });
    CLI::App *remote = app.add_subcommand("remote", "Add or remove a remote");
    remote->require_subcommand(1);
    CLI::App *remote_add = remote->add_subcommand("add", "Add a remote (_create_remote)");
    remote_add->add_option("NAME", name_, "The remote's name")->required();
    remote_add->add_option("URL", url_, "The remote's URL")->required();
    remote_add->callback([this] { choose("_create_remote", {Value::text(name_), Value::text(url_)}); });
    add_name_command(*remote, "remove", "_remove_remote", "Remove a remote (_remove_remote)", "The remote's name");

    add_name_command(app, "fetch", "_fetch", "Fetch from a remote (_fetch)", "The remote's name");
    add_name_command(app, "pull", "_pull", "Pull the current branch from a remote (_pull)", "The remote's name");
    CLI::App *push = app.add_subcommand("push", "Push the current branch to a remote (_push)");
    push->add_option("REMOTE", name_, "The remote's name")->required();
    push->add_flag("--force", force_, "Force the push");
    // --force sets force_, which is passed as the second argument after the remote's name.
    push->callback([this] { choose("_push", {Value::text(name_), Value(force_)}); });
}

} // namespace kelvo::host::cli
