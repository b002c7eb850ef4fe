/*
 * Finds the step in force at a given time by adding up step lengths, after folding the time into
 * one round when the plan loops.
 */
#include "reader_plan.h"

namespace termb {

Presence PresenceAt(const ReaderPlan& plan, std::int64_t elapsedMs) {
    const auto count = static_cast<std::int64_t>(plan.steps.size());
    std::int64_t total = 0;
    for (const Step& s : plan.steps) total += s.ms;

    std::int64_t round = 0;
    std::int64_t t = elapsedMs < 0 ? 0 : elapsedMs;
    if (plan.loop && total > 0) {
        round = t / total;
        t %= total;
    }
    std::int64_t end = 0;
    for (std::int64_t i = 0; i < count; ++i) {
        end += plan.steps[static_cast<std::size_t>(i)].ms;
        const Step& s = plan.steps[static_cast<std::size_t>(i)];
        // With looping steps of 1000 and 500 ms, 3200 ms is round 2 with t 200: step 0, placement
        // 2 * 2 + 0 = 4. A step of 0 ms is passed over.
        if (t < end) return {s.card, s.unplugged, round * count + i};
    }
    return {plan.steps.back().card, plan.steps.back().unplugged, count - 1};
}

}  // namespace termb
