// idcard watch: background detection. The library calls back on its own
// thread with its lock held; the callback only queries the card's fields
// and hands them to the main thread, which prints them, keeps the reader
// (reopened when detection is quiet, to tell a reader that went away) and,
// at the end, stops detection and deinitialises (none of which is allowed
// in the callback).
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "idcard/card.h"
#include "idcard/commands.h"
#include "idcard/diagnosis.h"
#include "idcard/render.h"
#include "idcard/sdk_probe.h"
#include "idcard/reader_health.h"
#include "session.h"
#include "idcard/stop_log.h"
#include "os/console.h"
#include "os/stop_signals.h"

namespace idcard {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int kUserData = 0x1DCA;
constexpr auto kPollSlice = std::chrono::milliseconds(100);

// A card as the callback saw it, and when.
struct CardRead {
    Card card;
    std::chrono::system_clock::time_point at;
};

class CardQueue {
public:
    void Push(CardRead read) {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_cards.push_back(std::move(read));
        }
        m_ready.notify_one();
    }
    // The cards queued so far, after waiting up to `wait` for the first.
    std::vector<CardRead> Take(Clock::duration wait) {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_ready.wait_for(lock, wait, [this] { return !m_cards.empty(); });
        return std::exchange(m_cards, {});
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_ready;
    std::vector<CardRead> m_cards;
};

// The queue and the reader's keeper of the running watch; the callback has
// no other way to reach them (userData is an int).
std::atomic<CardQueue*> g_queue{nullptr};
std::atomic<ReaderHealth*> g_health{nullptr};

struct QueueBinding {
    explicit QueueBinding(CardQueue& queue) { g_queue = &queue; }
    ~QueueBinding() { g_queue = nullptr; }
};

void RECOGN_CALL OnCardRead(int event, int userData) {
    CardQueue* queue = g_queue;
    if (event != RECOGN_EVENT_CARD_READ || userData != kUserData || !queue) return;
    try {
        CardRead read{QueryCard(), std::chrono::system_clock::now()};
        if (ReaderHealth* health = g_health) health->Seen(read.card);
        queue->Push(std::move(read));
    } catch (...) {
        // Out of memory: this card is lost, the library's thread is not.
    }
}

std::optional<os::WriteFailure> Show(const CardRead& read, int number, bool json, bool simulated) {
    if (json) {
        nlohmann::ordered_json line = CardJson(read.card, simulated);
        line["read_at"] = Timestamp(read.at);
        return os::Write(os::Stream::Out, JsonLine(line));
    }
    return os::Write(os::Stream::Out, (number > 1 ? "\n" : "") + CardText(read.card, simulated));
}

// Says on standard error, once each, that the reader went away and that it
// is back.
void TellReaderChange(const ReaderState& state) {
    if (state.Ready()) {
        Complain("the reader is back; watching for cards again.");
    } else {
        Complain("the reader has gone: " + state.message + " Trying again every 2 s.");
    }
}

// Detection from start to stop; endedBy names what ended it from outside
// (a stop request, the output's reader gone), if anything did.
int Watch(const WatchOptions& options, os::StopSignals& stops, std::optional<std::string>& endedBy) {
    LogWatch log;
    SdkProbe sdk;  // before the library, so that it sees the SDK recogn binds
    CardQueue queue;
    QueueBinding binding(queue);
    // Closes the reader when it ends, on this thread; a card the first read
    // of a reopened session found is queued as the callback would.
    ReaderHealth health(sdk, OnCardRead, kUserData, [&queue] {
        try {
            queue.Push(CardRead{QueryCard(), std::chrono::system_clock::now()});
        } catch (...) {
            // Out of memory: this card is lost.
        }
    });
    g_health = &health;
    struct Unbind {
        ~Unbind() { g_health = nullptr; }
    } unbind;
    if (!health.Open()) {
        Complain(InitFailure(log, sdk));
        return kNotInitialised;
    }
    if (!health.StartDetection()) {
        Complain("background detection could not be started (log: " + log.Where() + ").");
        return kNotInitialised;
    }
    // Once, so that someone at the console knows the tool is not stuck.
    os::Write(os::Stream::Err, "idcard watch: waiting for a card (Ctrl+C stops).\n");

    std::optional<Clock::time_point> deadline;
    if (options.timeout) {
        deadline =
            Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(*options.timeout));
    }
    auto enough = [&](int shown) { return options.count > 0 && shown >= options.count; };
    int shown = 0;
    std::optional<os::WriteFailure> failure;
    while (!enough(shown) && !failure) {
        for (const CardRead& read : queue.Take(kPollSlice)) {
            if (enough(shown) || (failure = Show(read, ++shown, options.json, sdk.Simulated()))) break;
        }
        if (!failure && os::OutputReaderGone()) failure = os::WriteFailure{true, "the reader of the output has gone"};
        if (failure || (endedBy = stops.Wait())) break;
        if (deadline && Clock::now() >= *deadline) break;
        if (health.Tend(true) && health.State().state != "detection_failed") TellReaderChange(health.State());
    }
    // Leaving this scope stops detection, then deinitialises, on this thread.

    if (failure) {
        if (failure->readerGone) endedBy = "a closed output pipe";
        return OutputFailed(*failure);
    }
    if (enough(shown) || (options.count == 0 && (shown > 0 || endedBy))) return kOk;
    std::string ending = endedBy ? "ended on " + *endedBy : "timed out";
    if (shown == 0) {
        Complain(ending + " before any card was read (log: " + log.Where() + ").");
    } else {
        Complain(ending + " after " + std::to_string(shown) + " of " + std::to_string(options.count) + " cards.");
    }
    return kNoCard;
}

}  // namespace

int RunWatch(const WatchOptions& options) {
    os::StopSignals stops;  // before the library starts its thread
    std::optional<std::string> endedBy;
    int status = Watch(options, stops, endedBy);
    if (endedBy) LogEnded("watch", *endedBy);
    return status;
}

}  // namespace idcard
