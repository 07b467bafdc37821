#include "jsonl_session.hpp"

#include <nlohmann/json.hpp>

#include <istream>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace kelvo::host::cli {

using nlohmann::ordered_json;

namespace {

struct Call {
    std::string operation;
    std::vector<Value> arguments;
};

// Throws HostError with the reason a line is no call.
Call parse_call(const std::string &line) {
    ordered_json json;
    try {
        json = ordered_json::parse(line);
    } catch (const ordered_json::parse_error &error) {
        throw HostError(std::string("The line is not valid JSON: ") + error.what());
    }
    if (!json.is_object()) {
        throw HostError("The line is not a JSON object.");
    }
    for (const auto &[key, value] : json.items()) {
        if (key != "call" && key != "args") {
            throw HostError("Unknown key \"" + key + "\"; a call has \"call\" and \"args\".");
        }
    }
    const auto call = json.find("call");
    if (call == json.end() || !call->is_string()) {
        throw HostError("The line names no operation: \"call\" must be a string.");
    }
    Call parsed{call->get<std::string>(), {}};
    if (const auto args = json.find("args"); args != json.end()) {
        if (!args->is_array()) {
            throw HostError("\"args\" must be an array.");
        }
        for (const auto &argument : *args) {
            try {
                parsed.arguments.push_back(Value::from_json(argument));
            } catch (const std::exception &error) {
                throw HostError(std::string("Argument ") + std::to_string(parsed.arguments.size() + 1) +
                                " cannot be passed: " + error.what());
            }
        }
    }
    return parsed;
}

ordered_json output_json(Editor &editor) {
    ordered_json output = ordered_json::array();
    for (const auto &record : editor.take_output()) {
        output.push_back(to_json(record));
    }
    return output;
}

// Invalid UTF-8 from an extension is replaced rather than ending the run.
std::string json_text(const ordered_json &json) {
    return json.dump(-1, ' ', false, ordered_json::error_handler_t::replace);
}

} // namespace

int run_jsonl(Editor &editor, Instance &instance, std::istream &in, std::ostream &out) {
    std::string line;
    while (std::getline(in, line)) {
        if (line.find_first_not_of(" \t\r") == std::string::npos) {
            continue;
        }
        // The result is written straight from the value, the way
        // {"result": ..., "output": ...} would be dumped, and passed on in
        // pieces while it is written: a result of thousands of records is
        // neither built as a JSON tree nor held whole as text. Anything that
        // makes the call fail does so before the first piece, so a failure
        // still answers {"error": ...} alone.
        // The result is freed only after its answer is out: the caller need
        // not wait for that.
        Value result;
        std::string answer;
        bool started = false;
        try {
            const Call call = parse_call(line);
            result = instance.call(call.operation, call.arguments);
            result.write_json_text([&](std::string_view piece) {
                if (!started) {
                    out << "{\"result\":";
                    started = true;
                }
                out.write(piece.data(), static_cast<std::streamsize>(piece.size()));
            });
        } catch (const std::exception &error) {
            if (started) {
                throw; // (only memory running out) part of the answer is out; it cannot become an error
            }
            ordered_json failure;
            failure["error"] = error.what();
            answer = json_text(failure);
            answer.pop_back(); // the closing brace: the output follows
        }
        answer += ",\"output\":";
        answer += json_text(output_json(editor));
        answer += '}';
        out << answer << '\n';
        out.flush();
    }
    return 0;
}

} // namespace kelvo::host::cli
