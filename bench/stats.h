// Order statistics of a set of samples.
#ifndef BENCH_STATS_H
#define BENCH_STATS_H

#include <vector>

namespace bench {

// The q-quantile (0 <= q <= 1) by nearest rank; 0 for no samples.
double Quantile(std::vector<double> samples, double q);
inline double Median(const std::vector<double>& samples) { return Quantile(samples, 0.5); }
double Max(const std::vector<double>& samples);

}  // namespace bench

#endif
