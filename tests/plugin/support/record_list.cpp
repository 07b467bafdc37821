/*
 * Checks an operation's answer against the record shape using non-fatal gtest failures, so one bad
 * element never hides the others, and returns pointers into `answer`.
 */
#include "record_list.h"

#include <gtest/gtest.h>

namespace kelvo::test {

std::vector<const host::Dictionary *> record_dictionaries(const host::Value &answer, std::size_t keys,
                                                          std::string_view what)
{
    std::vector<const host::Dictionary *> records;
    if (!answer.is<host::Array>()) {
        ADD_FAILURE() << what << " is no array";
        return records;
    }
    const host::Array &array = answer.as<host::Array>();
    // A wrong element type is reported, but the elements are still checked and returned.
    EXPECT_EQ(array.element_type(), KX_VARIANT_TYPE_DICTIONARY) << what << " is not typed to Dictionary";
    for (std::size_t i = 0; i < array.size(); ++i) {
        if (!array[i].is<host::Dictionary>()) {
            ADD_FAILURE() << what << " element " << i << " is no dictionary";
            continue;
        }
        // A wrong key count is reported, but the dictionary is still returned.
        EXPECT_EQ(array[i].as<host::Dictionary>().size(), keys) << what << " element " << i;
        records.push_back(&array[i].as<host::Dictionary>());
    }
    return records;
}

} // namespace kelvo::test
