// A reader that goes away while detection runs, every call failing, and
// comes back: no callback while it is away, the host's calls keep answering,
// and detection picks up the next card by itself.
#include <algorithm>
#include <chrono>
#include <ostream>
#include <regex>
#include <thread>

#include "callback_recorder.h"
#include "fault_fixture.h"
#include "termb_api.h"

namespace {

using namespace std::chrono_literals;

// The SDK's entry points.
#define OUTAGE_ENTRY_NAME(name, member, kind) #name,
const char* const kEntryPoints[] = {TERMB_ENTRY_POINTS(OUTAGE_ENTRY_NAME)};
#undef OUTAGE_ENTRY_NAME

struct Outage {
    const char* name;
    int result;           // what every entry point returns meanwhile
    int authenticate;     // and Authenticate
    std::string pollLog;  // the line each poll writes
    bool recordKept;      // the card read before stays in the record
};

// Shown by name: GoogleTest would otherwise print the raw bytes, padding included.
void PrintTo(const Outage& c, std::ostream* os) { *os << c.name; }

const Outage kOutages[] = {
    // Authenticate fails with a card in the record: the gate keeps it.
    {"every_call_minus_one", -1, -1, kAuthFailed, true},
    {"every_call_zero", 0, 0, kAuthFailed, true},
    // Authenticate "succeeds", the content read fails: the record is reset.
    {"only_authenticate_answers", -1, 1, kReadFailed, false},
};

class ReaderOutageTest : public FaultTest, public ::testing::WithParamInterface<Outage> {
protected:
    // The polls' lines as el writes them for a reader that stays away: the
    // first in full, the others folded into a count.
    // Folding off in helper mode, as for detection's tests: there the poll
    // lines are the helper's el's, each written in full.
    ReaderOutageTest() {
        if (!HelperMode()) fold.Clear();
    }
    void TearDown() override {
        FaultTest::TearDown();
        CallbackRecorder::Instance().Reset();
    }
    std::size_t Polls() {
        Lines calls = sim->CallLog();
        return static_cast<std::size_t>(std::count(calls.begin(), calls.end(), "Authenticate"));
    }
};

TEST_P(ReaderOutageTest, NoCallbackWhileAwayAndDetectionResumes) {
    const Outage& o = GetParam();
    CallbackRecorder& recorder = CallbackRecorder::Instance();
    recorder.Reset();
    const std::string id = "110105199003070025";

    ASSERT_EQ(api->DiscernIdCard(&CallbackRecorder::Callback, 5), 0);
    ASSERT_TRUE(recorder.WaitFor(1));
    ASSERT_EQ(api->Field(8), id);

    for (const char* entry : kEntryPoints) SetResult(entry, o.result);
    SetResult("Authenticate", o.authenticate);
    sim->ClearCallLog();
    auto waitUntil = [](auto done) {
        const auto deadline = std::chrono::steady_clock::now() + 5s;
        while (!done() && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(10ms);
        return done();
    };
    // The second poll since has begun, so the first, wholly under the
    // outage, has written its line in full.
    ASSERT_TRUE(waitUntil([&] { return Polls() >= 2; }));
    Lines first = log->Entries();
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(first.back(), o.pollLog);
    log->Clear();
    // The second poll may have written its line before the log was cleared:
    // in helper mode, where each line is counted, wait for one poll more.
    ASSERT_TRUE(waitUntil([&] { return Polls() >= (HelperMode() ? 5u : 4u); }));
    if (HelperMode()) {
        // Each poll's line in full (see the fixture).
        EXPECT_EQ(recorder.Events().size(), 1u) << "a callback while the reader was away";
        const Lines polls = log->Entries();
        EXPECT_GE(polls.size(), 2u);
        for (const std::string& line : polls) EXPECT_EQ(line, o.pollLog);
    } else {
        // Two more polls have written their line, the same again: el counts
        // them, and tells the count when asked.
        EXPECT_EQ(log->Entries(), Lines{}) << "a repeated poll line written in full";
        TellFoldedRepeats();
        EXPECT_EQ(recorder.Events().size(), 1u) << "a callback while the reader was away";
        const Lines polls = log->Entries();
        ASSERT_EQ(polls.size(), 1u);
        const std::size_t blank = o.pollLog.find(' ');
        const std::regex summary(o.pollLog.substr(0, blank) +
                                 R"( \(el\) repeated \d+ times between [0-9:.]+ and [0-9:.]+: )");
        std::smatch m;
        EXPECT_TRUE(std::regex_search(polls[0], m, summary) && m.position(0) == 0 &&
                    polls[0].substr(static_cast<std::size_t>(m.length(0))) == o.pollLog.substr(blank + 1))
            << polls[0];
    }
    EXPECT_EQ(api->Field(8), o.recordKept ? id : "<-1>");

    sim->ClearOverride(nullptr);
    sim->PlaceCard(0);
    ASSERT_TRUE(recorder.WaitFor(2)) << "detection did not pick the card up again";
    EXPECT_EQ(api->Field(8), id);
    EXPECT_EQ(api->StopIdCardDiscern(), 0);
    EXPECT_EQ(recorder.Events(), (std::vector<CallbackRecorder::Event>{{1, 5}, {1, 5}}));
}

INSTANTIATE_TEST_SUITE_P(Outages, ReaderOutageTest, ::testing::ValuesIn(kOutages),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
