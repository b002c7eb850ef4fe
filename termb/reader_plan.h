// Which card lies on the reader at a moment: a timeline of steps measured
// from the scenario's start. A fixed card is a one-step timeline.
#ifndef TERMB_READER_PLAN_H
#define TERMB_READER_PLAN_H

#include <cstdint>
#include <optional>
#include <vector>

namespace termb {

struct Step {
    std::optional<int> card;  // index into the scenario's cards; none: empty reader
    std::int64_t ms = 0;
    bool unplugged = false;  // the reader itself is gone
};

struct ReaderPlan {
    std::vector<Step> steps{Step{}};  // never empty
    bool loop = false;                // else the last step stays
    // The clock stands at 0 until the reader is first polled (Authenticate)
    // after the start, and runs from that poll.
    bool startsAtPoll = false;
    // With startsAtPoll: a poll this long after the one before starts the
    // timeline again from its first step.
    std::optional<std::int64_t> quietMs;
};

struct Presence {
    std::optional<int> card;
    bool unplugged = false;
    // Tells placements apart: each step passed through (each time round,
    // when looping) is a placement of its own.
    std::int64_t placement = 0;
};

Presence PresenceAt(const ReaderPlan& plan, std::int64_t elapsedMs);

}  // namespace termb

#endif
