#pragma once

#include <kelvo_host/value.hpp>

#include <cstddef>
#include <string_view>
#include <vector>

namespace kelvo::test {

// The dictionaries of an operation's answer that must be an array typed to
// Dictionary whose elements are dictionaries of `keys` entries each, as the
// editor's record helpers make them. Anything else fails the test that
// asked, naming the answer as `what`; the dictionaries that are there are
// still given back. They belong to `answer`.
std::vector<const host::Dictionary *> record_dictionaries(const host::Value &answer, std::size_t keys,
                                                          std::string_view what);

} // namespace kelvo::test
