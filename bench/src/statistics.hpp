// Medians and ratios of the rounds.
#pragma once

#include <vector>

namespace kelvo::bench {

double median(std::vector<double> values);

// A ratio of two ways: the ratio of their medians, and the lowest and highest
// ratio of one round's pair.
struct Ratio {
    double median = 0;
    double low = 0;
    double high = 0;
};
Ratio ratio(const std::vector<double> &numerators, const std::vector<double> &denominators);

} // namespace kelvo::bench
