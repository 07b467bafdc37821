// The measured operations, each done four ways: by the plugin in this
// process through the host library, by the plugin in `kelvo-host --jsonl`,
// by the same libgit2 calls made bare, and by the git command line.
#pragma once

#include "generators.hpp"

#include <kelvo_host/value.hpp>

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct git_repository;

namespace kelvo::bench {

// What one run did, to check that the ways did the same work. -1: not
// counted for this operation.
struct Work {
    std::int64_t files = -1;
    std::int64_t hunks = -1;
    std::int64_t lines = -1;
    std::int64_t commits = -1;
    friend bool operator==(const Work &, const Work &) = default;
};
std::string describe(const Work &work);

enum class Kind { status, diff, history, line_diff };

struct Operation {
    std::string name{};
    Kind kind = Kind::status;
    std::filesystem::path repository{};
    // The plugin's call.
    std::string call{};
    std::vector<host::Value> arguments{};
    // The git command line's arguments after "git"; empty: none compares.
    std::vector<std::string> git_arguments{};
    // For the bare libgit2 calls.
    int diff_area = 0; // 0 commit, 1 staged, 2 unstaged
    std::string revision{};
    std::string text{};
};

std::vector<Operation> operations(const Repositories &repositories, const Sizes &sizes);

// Counting the answers.
Work work_of(Kind kind, const host::Value &answer);
Work work_of(Kind kind, const nlohmann::ordered_json &answer);
Work work_of_git_output(Kind kind, const std::string &output);

// The bare libgit2 calls of the operation on an open repository.
Work run_bare(const Operation &operation, git_repository *repository);

} // namespace kelvo::bench
