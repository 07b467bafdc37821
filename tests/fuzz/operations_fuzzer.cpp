// libFuzzer target: random sequences of the 23 operations, with random
// arguments, through the host library into the real plugin, on a small
// repository with a remote that is made afresh for every input.
//
// An input is text, one call a line, its fields separated by tabs:
//
//   _initialize
//   _stage_file<TAB>a.txt
//   _commit<TAB>a message
//   _push<TAB>origin<TAB>1
//
// The first field names the operation (a line naming none is skipped); the
// others are its arguments in order, missing ones empty or 0. A String is the
// field's bytes, with "\n" standing for a line break (commit messages and
// line-diff texts have several lines); an integer its decimal value; a boolean the raw byte, 0..255
// as the editor may pass it. Two kinds of argument are steered so that no
// input leaves the fixture or the machine: the folder of _initialize (the
// project, its sub-folder "dir", or an empty folder), and the URL of
// _create_remote ("origin" and "file" name the fixture's remote, "missing" a
// folder that does not exist, anything else becomes the path of a URL to a
// loopback port that refuses at once).
//
// Besides crashes and the sanitizers' findings, one property is checked: a
// password or passphrase never shows in the editor's output (each is marked
// for this; see check_secrets_stay_hidden).
#include "fuzz_fixture.h"

#include <kelvo_host/editor.hpp>
#include <kelvo_host/operations.hpp>
#include <kelvo_host/value.hpp>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

using kelvo::fuzz::FuzzFixture;
using kelvo::host::ArgumentKind;
using kelvo::host::OperationSignature;
using kelvo::host::Value;

// Enough for every operation to follow any other a few times; longer inputs
// only cost time.
constexpr std::size_t max_calls = 32;
// Put before every non-empty password and passphrase (see
// check_secrets_stay_hidden).
constexpr std::string_view secret_mark = "kelvo-fuzz-secret:";

struct Harness {
    FuzzFixture fixture;
    std::optional<kelvo::host::Editor> editor;
    std::optional<kelvo::host::LoadedLibrary> library;
};

Harness *harness = nullptr;

std::vector<std::string_view> split(std::string_view text, char separator)
{
    std::vector<std::string_view> parts;
    for (;;) {
        const std::size_t end = text.find(separator);
        parts.push_back(text.substr(0, end));
        if (end == std::string_view::npos) {
            return parts;
        }
        text.remove_prefix(end + 1);
    }
}

Value text_of(std::string_view field)
{
    std::string text;
    text.reserve(field.size());
    for (std::size_t i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 1 < field.size() && field[i + 1] == 'n') {
            text.push_back('\n');
            ++i;
        } else {
            text.push_back(field[i]);
        }
    }
    return Value::text(text);
}

Value integer_of(std::string_view field)
{
    const std::string digits(field);
    return Value(static_cast<std::int64_t>(std::strtoll(digits.c_str(), nullptr, 10)));
}

Value boolean_of(std::string_view field)
{
    if (field.empty()) {
        return Value(false);
    }
    const std::string digits(field);
    char *end = nullptr;
    const long number = std::strtol(digits.c_str(), &end, 10);
    if (end != digits.c_str() && *end == '\0' && number >= 0 && number <= 255) {
        return Value(static_cast<std::int64_t>(number));
    }
    return Value(static_cast<std::int64_t>(static_cast<unsigned char>(field.front())));
}

std::string folder_of(std::string_view field)
{
    if (field.empty() || field == ".") {
        return harness->fixture.project().string();
    }
    if (field == "dir") {
        return (harness->fixture.project() / "dir").string();
    }
    return harness->fixture.empty_folder().string();
}

std::string url_of(std::string_view field)
{
    const FuzzFixture &fixture = harness->fixture;
    if (field == "origin") {
        return fixture.origin().string();
    }
    if (field == "file") {
        return "file://" + fixture.origin().string();
    }
    if (field == "missing") {
        return fixture.missing().string();
    }
    // The host part is fixed before the field begins, so nothing in the field
    // can name another machine.
    static constexpr const char *schemes[] = {"http", "https", "ssh", "git"};
    const std::string scheme = schemes[std::hash<std::string_view>{}(field) % 4];
    return scheme + "://127.0.0.1:" + std::to_string(fixture.refused_port()) + "/" + std::string(field);
}

struct Call {
    const OperationSignature *operation = nullptr;
    std::vector<Value> arguments;
};

Call call_of(const std::vector<std::string_view> &fields)
{
    Call call;
    call.operation = kelvo::host::find_vcs_operation(fields.front());
    if (call.operation == nullptr) {
        return call;
    }
    const std::string_view name = call.operation->name;
    for (std::size_t i = 0; i < call.operation->arguments.size(); ++i) {
        const std::string_view field = i + 1 < fields.size() ? fields[i + 1] : std::string_view();
        if (name == "_initialize") {
            call.arguments.push_back(Value::text(folder_of(field)));
        } else if (name == "_create_remote" && i == 1) {
            call.arguments.push_back(Value::text(url_of(field)));
        } else if (name == "_set_credentials" && (i == 1 || i == 4) && !field.empty()) {
            call.arguments.push_back(Value::text(std::string(secret_mark) + std::string(field)));
        } else if (call.operation->arguments[i] == ArgumentKind::string) {
            call.arguments.push_back(text_of(field));
        } else if (call.operation->arguments[i] == ArgumentKind::integer) {
            call.arguments.push_back(integer_of(field));
        } else {
            call.arguments.push_back(boolean_of(field));
        }
    }
    return call;
}

// Whether the editor's output shows a secret: the password and passphrase of
// _set_credentials carry this mark, which nothing else an input can reach
// holds, unless the input spells it out itself.
void check_secrets_stay_hidden(std::string_view input, const std::vector<kelvo::host::OutputRecord> &output)
{
    if (input.find(secret_mark) != std::string_view::npos) {
        return;
    }
    for (const kelvo::host::OutputRecord &record : output) {
        if (record.text.find(secret_mark) != std::string::npos) {
            std::fprintf(stderr, "a secret reached the editor's output: %s\n", record.text.c_str());
            std::abort();
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int * /*argc*/, char *** /*argv*/)
{
    harness = new Harness();
    // libgit2 reads HOME as it starts: the fixture's own, with the identity
    // that commits need and nothing of the machine's.
    setenv("HOME", harness->fixture.home().c_str(), 1);
    setenv("GIT_CONFIG_NOSYSTEM", "1", 1);
    harness->fixture.reset();
    harness->editor.emplace(kelvo::host::EditorOptions{.project_dir = harness->fixture.project()});
    harness->library.emplace(harness->editor->load_library(KELVO_GIT_PLUGIN_PATH));
    // The fixture goes, and the plugin unloads, before the sanitizers'
    // checks at exit.
    std::atexit([] {
        harness->library.reset();
        harness->editor.reset();
        delete harness;
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string_view input(reinterpret_cast<const char *>(data), size);
    harness->fixture.reset();

    kelvo::host::Instance plugin = harness->editor->create_instance("GitPlugin");
    std::vector<kelvo::host::OutputRecord> output;
    int open_starts = 0;
    std::size_t calls = 0;
    for (const std::string_view line : split(input, '\n')) {
        const std::vector<std::string_view> fields = split(line, '\t');
        const Call call = call_of(fields);
        if (call.operation == nullptr) {
            continue;
        }
        if (++calls > max_calls) {
            break;
        }
        plugin.call(call.operation->name, call.arguments);
        if (call.operation->name == "_initialize") {
            ++open_starts;
        } else if (call.operation->name == "_shut_down" && open_starts > 0) {
            --open_starts;
        }
        for (auto &record : harness->editor->take_output()) {
            output.push_back(std::move(record));
        }
    }
    // Every start of libgit2 this input made ends with it, so that the next
    // input finds libgit2 as the editor would at a project's opening.
    for (; open_starts > 0; --open_starts) {
        plugin.call("_shut_down");
    }
    plugin.free();
    for (auto &record : harness->editor->take_output()) {
        output.push_back(std::move(record));
    }
    check_secrets_stay_hidden(input, output);
    return 0;
}
