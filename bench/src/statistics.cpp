/*
 * Summarizes rounds: a median of one way's times, and a ratio between two ways given as the ratio
 * of medians plus its per-round range.
 */
#include "statistics.hpp"

#include <algorithm>

namespace kelvo::bench {

double median(std::vector<double> values) {
    if (values.empty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    // Even counts average the middle pair: {4,1,3,2} sorts to {1,2,3,4}, giving 2.5.
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

Ratio ratio(const std::vector<double> &numerators, const std::vector<double> &denominators) {
    Ratio result;
    const double below = median(denominators);
    result.median = below > 0 ? median(numerators) / below : 0;
    std::vector<double> per_round;
    // Pairs beyond the shorter vector, and zero denominators, are skipped.
    for (std::size_t i = 0; i < numerators.size() && i < denominators.size(); ++i) {
        if (denominators[i] > 0) {
            per_round.push_back(numerators[i] / denominators[i]);
        }
    }
    if (!per_round.empty()) {
        const auto [low, high] = std::minmax_element(per_round.begin(), per_round.end());
        result.low = *low;
        result.high = *high;
    }
    return result;
}

} // namespace kelvo::bench
