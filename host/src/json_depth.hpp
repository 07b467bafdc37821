// The one bound on the nesting of values converted to or from JSON, checked
// by every conversion that recurses once per level.
#pragma once

#include <kelvo_host/value.hpp>

#include <cstddef>
#include <stdexcept>
#include <string>

namespace kelvo::host::detail {

// `depth` is the level of an array or a dictionary about to be converted;
// the value converted first is level 1.
inline void check_json_depth(std::size_t depth) {
    if (depth > Value::max_json_depth) {
        throw std::length_error("the value is nested deeper than " + std::to_string(Value::max_json_depth) +
                                " levels of arrays and objects");
    }
}

} // namespace kelvo::host::detail
