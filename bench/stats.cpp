#include "stats.h"

#include <algorithm>
#include <cmath>

namespace bench {

double Quantile(std::vector<double> samples, double q) {
    if (samples.empty()) return 0;
    std::sort(samples.begin(), samples.end());
    // Nearest rank: the smallest sample with at least q of them at or below it.
    double rank = std::ceil(q * static_cast<double>(samples.size()));
    std::size_t i = rank < 1 ? 0 : static_cast<std::size_t>(rank) - 1;
    return samples[std::min(i, samples.size() - 1)];
}

double Max(const std::vector<double>& samples) {
    return samples.empty() ? 0 : *std::max_element(samples.begin(), samples.end());
}

}  // namespace bench
