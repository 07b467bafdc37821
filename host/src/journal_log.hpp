// The ordered journal of interface events, from any thread.
#pragma once

#include <kelvo_host/journal.hpp>

#include <mutex>
#include <vector>

namespace kelvo::host::detail {

class JournalLog {
public:
    void add(JournalEvent event);
    std::vector<JournalEvent> events() const;
    void clear();

private:
    mutable std::mutex mutex_;
    std::vector<JournalEvent> events_;
};

} // namespace kelvo::host::detail
