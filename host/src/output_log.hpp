// The editor's record of output, warnings and errors, in the order they were
// made, from any thread.
#pragma once

#include <kelvo_host/output.hpp>

#include <functional>
#include <mutex>
#include <vector>

namespace kelvo::host::detail {

class OutputLog {
public:
    explicit OutputLog(std::function<void(const OutputRecord &)> listener = {});

    void add(OutputRecord record);
    std::vector<OutputRecord> take();

private:
    std::mutex mutex_;
    std::vector<OutputRecord> records_;
    std::function<void(const OutputRecord &)> listener_;
};

} // namespace kelvo::host::detail
