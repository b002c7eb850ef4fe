// Timing a tight loop without Google Benchmark: a batch of calls per
// sample, the batch sized once so that a sample lasts a few milliseconds.
#ifndef BENCH_LOOP_TIMER_H
#define BENCH_LOOP_TIMER_H

#include <chrono>

namespace bench {

// Nanoseconds per call over one batch of calls.
template <class Op>
double BatchNs(Op& op, long batch) {
    auto t0 = std::chrono::steady_clock::now();
    for (long i = 0; i < batch; ++i) op();
    auto t1 = std::chrono::steady_clock::now();
    return std::chrono::duration<double, std::nano>(t1 - t0).count() / static_cast<double>(batch);
}

// A batch size whose batch takes about targetMs.
template <class Op>
long BatchFor(Op& op, double targetMs) {
    long batch = 1;
    for (;;) {
        double ms = BatchNs(op, batch) * static_cast<double>(batch) / 1e6;
        if (ms >= targetMs / 4 || batch >= (1L << 24)) {
            double scaled = static_cast<double>(batch) * targetMs / (ms > 0 ? ms : 1e-3);
            return scaled < 1 ? 1 : static_cast<long>(scaled);
        }
        batch *= 4;
    }
}

}  // namespace bench

#endif
