// kelvo-bench: the speed of status, the three diffs, history and the line
// diff, measured four ways side by side on generated repositories (see
// BENCHMARKS.md).
#include "allocator_policy.hpp"
#include "generators.hpp"
#include "process.hpp"
#include "statistics.hpp"
#include "workloads.hpp"

#include "posix_mbedtls_platform.h"

#include <kelvo_host/editor.hpp>

#include <CLI/CLI.hpp>
#include <git2.h>
#include <nlohmann/json.hpp>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sys/utsname.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using namespace kelvo::bench;
using kelvo::host::Value;
using nlohmann::ordered_json;

// The order of the ways is also the order each round starts from, rotated by one each round;
// way_count doubles as the size of the per-way arrays.
enum Way : std::size_t { in_process, jsonl, bare, git, way_count };
// Display names for the table and fault messages, indexed by Way.
constexpr std::array<const char *, way_count> way_names = {"in process", "kelvo-host --jsonl", "bare libgit2",
                                                           "git command line"};
// Keys for the JSON report, indexed by Way.
constexpr std::array<const char *, way_count> way_keys = {"in_process", "jsonl", "bare_libgit2", "git"};

// Command-line settings; library, host and peak_of default to files next to the benchmark's own
// executable.
struct Options {
    std::string scale = "full";
    int rounds = 7;
    fs::path work;
    fs::path json;
    fs::path library;
    fs::path host;
    fs::path peak_of;
    std::vector<std::string> only;
};

// One operation's results: the work every way must agree on, and each way's measured rounds.
struct Measured {
    std::string name;
    Work work;
    // Per-way round times, warm-up excluded.
    std::array<std::vector<double>, way_count> milliseconds;
    // True once a way has at least one counted round; the git way stays false for operations
    // without git arguments.
    std::array<bool, way_count> done{};
    std::int64_t host_peak_kib = 0;
    std::int64_t git_peak_kib = 0;
    // Any entry here makes the program exit with status 1.
    std::vector<std::string> faults; // differing work, reported errors
};

// Milliseconds elapsed on the steady clock since start.
double since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// git and libgit2 read the same configuration: none of the machine's or the
// user's, only an identity for the generators' commits.
void isolate_configuration(const fs::path &work) {
    // The home folder lives inside the work folder, so it is removed along with a temporary one.
    const fs::path home = work / "home";
    fs::create_directories(home);
    std::ofstream(home / ".gitconfig") << "[user]\n\tname = Bench\n\temail = bench@example.org\n";
    ::setenv("HOME", home.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", home.c_str(), 1);
    ::setenv("GIT_CONFIG_NOSYSTEM", "1", 1);
    ::setenv("LC_ALL", "C", 1);
    ::unsetenv("GIT_DIR");
    ::unsetenv("GIT_WORK_TREE");
    ::unsetenv("GIT_INDEX_FILE");
}

// One JSON line such as {"call": "...", "args": [...]}, keys kept in this order, ending in a
// newline because kelvo-host is read line by line.
std::string request(const std::string &call, const std::vector<Value> &arguments) {
    ordered_json line = {{"call", call}, {"args", ordered_json::array()}};
    for (const Value &argument : arguments) {
        line["args"].push_back(argument.to_json());
    }
    return line.dump() + "\n";
}

// Looks for any record whose "type" is "error"; records without a type count as not errors.
bool has_error(const ordered_json &output) {
    for (const auto &record : output) {
        if (record.value("type", "") == "error") {
            return true;
        }
    }
    return false;
}

// Measures one operation at a time, each way in turn, against a plugin instance in this process, a
// kelvo-host child over JSON lines, libgit2 directly and, when given, the git command line.
class Bench {
public:
    Bench(const Options &options, kelvo::host::Editor &editor, const fs::path &editor_project)
        : options_(options), editor_(editor), editor_project_(editor_project) {}

    // The plugin instance, the kelvo-host child and the libgit2 repository are all opened once and
    // kept across every round, so only the call itself is timed.
    Measured measure(const Operation &operation) {
        Measured measured;
        measured.name = operation.name;

        // A fresh instance per operation, initialized on the operation's repository; errors it
        // reports are recorded as faults, not thrown.
        kelvo::host::Instance plugin = editor_.create_instance("GitPlugin");
        plugin.call("_initialize", {Value::text(operation.repository.string())});
        note_editor_errors(measured, "_initialize");

        // kelvo-host runs with its working folder in the repository and must answer the
        // _initialize line before any timed call.
        Child host({options_.host.string(), "--library", options_.library.string(), "--project",
                    editor_project_.string(), "--jsonl"},
                   operation.repository);
        host.write_all(request("_initialize", {Value::text(operation.repository.string())}));
        std::string answer_line;
        if (!host.read_line(answer_line)) {
            throw std::runtime_error("kelvo-host gave no answer");
        }
        // The request line is built once outside the loop, so its serialization is never timed.
        const std::string call_line = request(operation.call, operation.arguments);

        git_repository *repository = nullptr;
        if (git_repository_open(&repository, operation.repository.c_str()) != 0) {
            throw std::runtime_error("libgit2 cannot open " + operation.repository.string());
        }

        // One round first that is not counted: caches, the index, the packs.
        for (int round = -1; round < options_.rounds; ++round) {
            // Round -1 runs every way too: its work sets the reference that later rounds are
            // compared with, but its times are dropped.
            for (std::size_t step = 0; step < way_count; ++step) {
                // Each round starts with the next way, so that none always
                // runs on what the one before it left warm.
                const auto way = static_cast<Way>((step + static_cast<std::size_t>(round + 1)) % way_count);
                // Operations without git arguments have no command-line counterpart; that way is
                // skipped and never marked done.
                if (way == git && operation.git_arguments.empty()) {
                    continue;
                }
                Work work;
                double milliseconds = 0;
                switch (way) {
                case in_process: {
                    const auto start = std::chrono::steady_clock::now();
                    {
                        // The timing stops before work_of, so converting the result is not
                        // counted; the block ends the result's life before the editor's output is
                        // drained.
                        const Value result = plugin.call(operation.call, operation.arguments);
                        milliseconds = since(start);
                        work = work_of(operation.kind, result);
                    }
                    note_editor_errors(measured, operation.call);
                    break;
                }
                // The time covers writing the request and reading one answer line; parsing the
                // JSON comes after.
                case jsonl: {
                    const auto start = std::chrono::steady_clock::now();
                    host.write_all(call_line);
                    const bool answered = host.read_line(answer_line);
                    milliseconds = since(start);
                    if (!answered) {
                        throw std::runtime_error("kelvo-host ended during " + operation.call);
                    }
                    const ordered_json answer = ordered_json::parse(answer_line);
                    // A missing result or any error record is a fault, and work then stays empty
                    // for compare_work.
                    if (!answer.contains("result") || has_error(answer.at("output"))) {
                        measured.faults.push_back("kelvo-host --jsonl reported: " + answer_line.substr(0, 300));
                    } else {
                        work = work_of(operation.kind, answer.at("result"));
                    }
                    break;
                }
                // run_bare's time includes working out what it did, unlike the other ways.
                case bare: {
                    const auto start = std::chrono::steady_clock::now();
                    work = run_bare(operation, repository);
                    milliseconds = since(start);
                    break;
                }
                // Each round starts a new git process; the time covers starting it, reading all
                // its output and waiting for it to exit.
                case git: {
                    std::vector<std::string> arguments = {"git"};
                    arguments.insert(arguments.end(), operation.git_arguments.begin(), operation.git_arguments.end());
                    const auto start = std::chrono::steady_clock::now();
                    Child child(arguments, operation.repository);
                    child.close_input();
                    const std::string output = child.read_all();
                    const Finished finished = child.finish();
                    milliseconds = since(start);
                    // A failing exit is recorded, yet its output is still compared, so a failure
                    // usually shows up twice.
                    if (finished.exit_status != 0) {
                        measured.faults.push_back("git " + operation.git_arguments.front() + " failed");
                    }
                    work = work_of_git_output(operation.kind, output);
                    break;
                }
                // Never reached, since the modulo keeps way below way_count.
                case way_count:
                    break;
                }
                // Warm-up results are compared too, so a way that differs only on its first run is
                // still reported.
                compare_work(measured, way, work);
                if (round >= 0) {
                    measured.milliseconds[way].push_back(milliseconds);
                    measured.done[way] = true;
                }
            }
        }

        git_repository_free(repository);
        // Read from /proc while the host still runs, since its peak is gone once it exits.
        measured.host_peak_kib = peak_kib_of(host.pid());
        // The host is asked to shut down and its answer read before finish waits for it.
        host.write_all(request("_shut_down", {}));
        host.read_line(answer_line);
        host.finish();
        // The command-line way's memory comes from a separate run, not from the timed ones.
        if (!operation.git_arguments.empty()) {
            measured.git_peak_kib = git_peak_kib(operation);
        }
        plugin.call("_shut_down", {});
        // Output left by _shut_down is discarded so it does not land on the next operation's
        // faults.
        editor_.take_output();
        return measured;
    }

private:
    // One more run of the git command, through kelvo-peak-of: the
    // benchmark's own memory would count into the peak of a command it
    // starts itself.
    std::int64_t git_peak_kib(const Operation &operation) {
        // A fixed file in the work folder, overwritten by each operation's run; if it is never
        // written, the peak reads as 0.
        const fs::path peak_file = options_.work / "git-peak-kib";
        std::vector<std::string> arguments = {options_.peak_of.string(), peak_file.string(), "git"};
        arguments.insert(arguments.end(), operation.git_arguments.begin(), operation.git_arguments.end());
        Child child(arguments, operation.repository);
        child.close_input();
        child.read_all();
        child.finish();
        std::int64_t peak = 0;
        // kelvo-peak-of writes a single number of KiB.
        std::ifstream(peak_file) >> peak;
        return peak;
    }

    // take_output drains the editor's records, so each error is charged to the call that just ran.
    void note_editor_errors(Measured &measured, const std::string &call) {
        for (const auto &record : editor_.take_output()) {
            if (record.type == kelvo::host::OutputType::error) {
                measured.faults.push_back(call + " in process reported: " + record.text);
            }
        }
    }

    // The first way to finish sets the work; every other run must match it.
    static void compare_work(Measured &measured, Way way, const Work &work) {
        // A Work equal to Work{} counts as not yet set: an empty result from the first way leaves
        // the next way to set the reference.
        if (measured.work == Work{}) {
            measured.work = work;
        } else if (!(work == measured.work)) {
            measured.faults.push_back(std::string(way_names[way]) + " did " + describe(work) + ", the first way " +
                                      describe(measured.work));
        }
    }

    const Options &options_;
    kelvo::host::Editor &editor_;
    fs::path editor_project_;
};

// Formats a ratio as "median (low-high)" with two decimals, for example "1.25 (1.10-1.40)".
std::string ratio_text(const Ratio &ratio) {
    char text[64];
    std::snprintf(text, sizeof text, "%.2f (%.2f-%.2f)", ratio.median, ratio.low, ratio.high);
    return text;
}

// Machine facts for the JSON report; each is left out when it cannot be read.
ordered_json machine() {
    ordered_json result;
    utsname name{};
    if (::uname(&name) == 0) {
        result["kernel"] = std::string(name.sysname) + " " + name.release + " " + name.machine;
    }
    std::ifstream cpuinfo("/proc/cpuinfo");
    for (std::string line; std::getline(cpuinfo, line);) {
        if (line.starts_with("model name")) {
            // The text after ": " of the first "model name" line.
            result["cpu"] = line.substr(line.find(':') + 2);
            break;
        }
    }
    result["cores"] = ::sysconf(_SC_NPROCESSORS_ONLN);
    double load[3] = {};
    if (::getloadavg(load, 3) == 3) {
        // Only the first of the three load averages, the one-minute figure, is kept.
        result["load_average"] = load[0];
    }
    return result;
}

// Prints one table row per operation and, when --json was given, writes the same figures with
// every round's time.
void report(const std::vector<Measured> &results, const Options &options, const Sizes &sizes) {
    std::printf("\n%-14s %10s %10s %10s %10s   %-20s %-20s %-20s %-20s %s\n", "operation", "in proc ms", "jsonl ms",
                "bare ms", "git ms", "in process / bare", "jsonl / bare", "jsonl / git", "bare / git",
                "peak MiB host / git");
    ordered_json json = {{"machine", machine()},
                         {"scale", options.scale},
                         {"rounds", options.rounds},
                         {"sizes",
                          {{"status_files", sizes.status_files},
                           {"status_folders", sizes.status_folders},
                           {"status_modified_every", sizes.status_modified_every},
                           {"status_untracked", sizes.status_untracked},
                           {"history_commits", sizes.history_commits},
                           {"diff_files", sizes.diff_files},
                           {"diff_changed", sizes.diff_changed},
                           {"line_diff_lines", sizes.line_diff_lines},
                           {"line_diff_edits", sizes.line_diff_edits}}},
                         {"operations", ordered_json::array()}};
    for (const Measured &result : results) {
        const auto &ms = result.milliseconds;
        // A way that never ran prints as 0.0, and ratios involving it as "n/a".
        const auto cell = [&](Way way) { return result.done[way] ? median(ms[way]) : 0.0; };
        const auto pair = [&](Way a, Way b) {
            return result.done[a] && result.done[b] ? ratio_text(ratio(ms[a], ms[b])) : std::string("n/a");
        };
        std::printf("%-14s %10.2f %10.2f %10.2f %10.2f   %-20s %-20s %-20s %-20s %.1f / %.1f\n", result.name.c_str(),
                    cell(in_process), cell(jsonl), cell(bare), cell(git), pair(in_process, bare).c_str(),
                    pair(jsonl, bare).c_str(), pair(jsonl, git).c_str(), pair(bare, git).c_str(),
                    static_cast<double>(result.host_peak_kib) / 1024, static_cast<double>(result.git_peak_kib) / 1024);
        // Ways that never ran have no keys under median_ms, rounds_ms or the ratios that need
        // them.
        ordered_json entry = {{"name", result.name}, {"work", describe(result.work)}};
        for (std::size_t way = 0; way < way_count; ++way) {
            if (result.done[way]) {
                entry["median_ms"][way_keys[way]] = median(ms[way]);
                entry["rounds_ms"][way_keys[way]] = ms[way];
            }
        }
        const auto ratio_json = [&](const char *key, Way a, Way b) {
            if (result.done[a] && result.done[b]) {
                const Ratio r = ratio(ms[a], ms[b]);
                entry["ratios"][key] = {{"median", r.median}, {"low", r.low}, {"high", r.high}};
            }
        };
        ratio_json("in_process_to_bare", in_process, bare);
        ratio_json("jsonl_to_bare", jsonl, bare);
        ratio_json("jsonl_to_git", jsonl, git);
        ratio_json("bare_to_git", bare, git);
        // Peaks stay in KiB here; the table divides them by 1024 into MiB.
        entry["peak_kib"] = {{"jsonl_host", result.host_peak_kib}, {"git", result.git_peak_kib}};
        entry["faults"] = result.faults;
        json["operations"].push_back(entry);
    }
    std::printf("\nwork per call: ");
    for (const Measured &result : results) {
        std::printf("%s: %s; ", result.name.c_str(), describe(result.work).c_str());
    }
    std::printf("\n");
    if (!options.json.empty()) {
        std::ofstream(options.json) << json.dump(2) << "\n";
    }
}

} // namespace

int main(int argc, char **argv) {
    kelvo::host::cli::keep_freed_memory_for_reuse();
    Options options;
    // The plugin, kelvo-host and kelvo-peak-of default to the folder of the running executable;
    // kelvo-peak-of has no option to change it.
    const fs::path program_dir = fs::canonical("/proc/self/exe").parent_path();
    options.library = program_dir / "libkelvo-git-plugin.so";
    options.host = program_dir / "kelvo-host";
    options.peak_of = program_dir / "kelvo-peak-of";

    CLI::App app{"Measures status, the diffs, history and the line diff four ways: the plugin in process, through "
                 "kelvo-host --jsonl, bare libgit2 and the git command line."};
    app.add_option("--scale", options.scale, "full (the figures of BENCHMARKS.md) or tiny (a smoke run)")
        ->check(CLI::IsMember({"full", "tiny"}));
    // --rounds counts measured rounds only; one uncounted warm-up round always comes first.
    app.add_option("--rounds", options.rounds, "measured rounds after one warm-up round")->check(CLI::Range(1, 1000));
    app.add_option("--work", options.work,
                   "folder for the generated repositories, kept and reused (default: a new temporary folder, removed)");
    app.add_option("--json", options.json, "also write the figures as JSON to this file");
    app.add_option("--library", options.library, "the plugin");
    app.add_option("--host", options.host, "kelvo-host");
    // Matched by prefix: "diff" selects every operation whose name starts with "diff".
    app.add_option("--only", options.only, "measure only these operations (status, history, diff, line)");
    CLI11_PARSE(app, argc, argv);

    const bool temporary_work = options.work.empty();
    if (temporary_work) {
        // mkdtemp replaces the trailing XXXXXX in place, so pattern then holds the created
        // folder's name.
        std::string pattern = (fs::temp_directory_path() / "kelvo-bench.XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            std::perror("mkdtemp");
            return 2;
        }
        options.work = pattern;
    }
    // Made absolute because child processes run in the repository folders, where a relative path
    // would point elsewhere.
    options.work = fs::absolute(options.work);
    int exit_code = 0;
    try {
        // Done before generate, since the generators' commits need the identity written into the
        // isolated home.
        isolate_configuration(options.work);
        const Sizes sizes = options.scale == "tiny" ? tiny_sizes() : full_sizes();
        std::fprintf(stderr, "kelvo-bench: generating or finding the repositories in %s\n", options.work.c_str());
        const Repositories repositories = generate(options.work, sizes);

        kelvo::tools::install_posix_mbedtls_threading();
        // git_libgit2_init returns the number of initializations, so anything below 1 means
        // failure.
        if (git_libgit2_init() < 1) {
            throw std::runtime_error("libgit2 did not start");
        }
        const fs::path editor_project = options.work / "editor-project";
        fs::create_directories(editor_project);
        std::vector<Measured> results;
        {
            kelvo::host::Editor editor({.project_dir = editor_project});
            kelvo::host::LoadedLibrary library = editor.load_library(options.library);
            Bench bench(options, editor, editor_project);
            for (const Operation &operation : operations(repositories, sizes)) {
                bool wanted = options.only.empty();
                // With no --only, wanted starts true; otherwise any matching prefix turns it on.
                for (const std::string &name : options.only) {
                    wanted = wanted || operation.name.starts_with(name);
                }
                if (wanted) {
                    std::fprintf(stderr, "kelvo-bench: %s\n", operation.name.c_str());
                    results.push_back(bench.measure(operation));
                }
            }
        }
        // The report runs after libgit2 is shut down; it only needs the collected figures.
        git_libgit2_shutdown();
        report(results, options, sizes);
        // Any fault from any operation turns the exit status into 1, after the report is printed.
        for (const Measured &result : results) {
            for (const std::string &fault : result.faults) {
                std::fprintf(stderr, "kelvo-bench: %s: %s\n", result.name.c_str(), fault.c_str());
                exit_code = 1;
            }
        }
    } catch (const std::exception &error) {
        std::fprintf(stderr, "kelvo-bench: %s\n", error.what());
        exit_code = 1;
    }
    // Only a folder made by mkdtemp is removed, and removal errors are ignored; a folder given
    // with --work is kept for reuse.
    if (temporary_work) {
        std::error_code ignored;
        fs::remove_all(options.work, ignored);
    }
    return exit_code;
}
