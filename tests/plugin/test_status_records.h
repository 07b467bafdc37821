#pragma once

// The status listing's answer as plain records, for tests that compare it
// with a table or with git's own listing.

#include "plugin_session.h"
#include "record_list.h"

#include <gtest/gtest.h>

#include <compare>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace kelvo::test {

// The editor's kinds of change and tree areas, by number.
enum Change : std::int64_t { added = 0, modified = 1, renamed = 2, deleted = 3, typechange = 4, conflicted = 5 };
enum Area : std::int64_t { staged = 1, unstaged = 2 };

struct StatusRecord {
    std::string path;
    std::int64_t change = -1;
    std::int64_t area = -1;

    friend auto operator<=>(const StatusRecord &, const StatusRecord &) = default;
    friend void PrintTo(const StatusRecord &record, std::ostream *out)
    {
        *out << '{' << record.path << ", change " << record.change << ", area " << record.area << '}';
    }
};

// One record per dictionary of the answer, in the answer's order. The answer
// must be an array typed to Dictionary whose dictionaries hold exactly the
// three values that create_status_file was given; anything else fails the
// test that asked.
inline std::vector<StatusRecord> status_records(const host::Value &answer)
{
    std::vector<StatusRecord> records;
    for (const host::Dictionary *record : record_dictionaries(answer, 3, "the status listing")) {
        const host::Dictionary &file = *record;
        records.push_back({file.at("path").as<host::String>().utf8(), file.at("change").as<std::int64_t>(),
                           file.at("area").as<std::int64_t>()});
    }
    return records;
}

} // namespace kelvo::test
