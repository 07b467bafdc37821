/*
 * Keeps the editor's output records and turns each into JSON or terminal text. OutputLog::add
 * takes the mutex, shows the record to the optional listener, then stores it. take hands back
 * every record kept so far and leaves the log empty, so each record is taken at most once. Because
 * add and take share one mutex, a record added while take runs lands either in the batch returned
 * or in the next one, never in both.
 */
#include "output_log.hpp"

#include <nlohmann/json.hpp>

#include <utility>

namespace kelvo::host {

std::string_view to_string(OutputType type) noexcept {
    switch (type) {
    case OutputType::print:
        return "print";
    case OutputType::warning:
        return "warning";
    case OutputType::error:
        return "error";
    }
    // Any out-of-range value is named "error".
    return "error";
}

nlohmann::ordered_json to_json(const OutputRecord &record) {
    // ordered_json keeps insertion order: type, text, then function, file and line, which appear
    // only when a location is present.
    nlohmann::ordered_json json{{"type", to_string(record.type)}, {"text", record.text}};
    if (record.location) {
        json["function"] = record.location->function;
        json["file"] = record.location->file;
        json["line"] = record.location->line;
    }
    return json;
}

std::string format_for_terminal(const OutputRecord &record) {
    std::string text;
    switch (record.type) {
    case OutputType::print:
        text = record.text;
        break;
    case OutputType::warning:
        text = "WARNING: " + record.text;
        break;
    case OutputType::error:
        text = "ERROR: " + record.text;
        break;
    }
    if (record.location) {
        // A warning "x" from f at a.cpp:3 becomes "WARNING: x\n   at: f (a.cpp:3)".
        text += "\n   at: " + record.location->function + " (" + record.location->file + ":" +
                std::to_string(record.location->line) + ")";
    }
    return text;
}

namespace detail {

OutputLog::OutputLog(std::function<void(const OutputRecord &)> listener) : listener_(std::move(listener)) {}

void OutputLog::add(OutputRecord record) {
    const std::lock_guard lock(mutex_);
    // The listener runs under the lock so that it sees records in the order
    // they are kept.
    if (listener_) {
        listener_(record);
    }
    records_.push_back(std::move(record));
}

std::vector<OutputRecord> OutputLog::take() {
    const std::lock_guard lock(mutex_);
    // Swaps an empty vector in under the lock, so the kept records move out without a copy.
    return std::exchange(records_, {});
}

} // namespace detail
} // namespace kelvo::host
