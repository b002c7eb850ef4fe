// A reader that goes away while detection runs, every call failing, and
// comes back: no callback while it is away, the host's calls keep answering,
// and detection picks up the next card by itself.
#include <algorithm>
#include <chrono>
#include <ostream>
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
    // outage, has written its line.
    ASSERT_TRUE(waitUntil([&] { return Polls() >= 2; }));
    log->Clear();
    // One more poll, and a line written after the clear: a poll logs its
    // Authenticate call before it writes its own line, so the count alone
    // can come before the line does.
    ASSERT_TRUE(waitUntil([&] { return Polls() >= 3 && !log->Entries().empty(); }));
    EXPECT_EQ(recorder.Events().size(), 1u) << "a callback while the reader was away";
    Lines polls = log->Entries();
    EXPECT_EQ(polls, Lines(polls.size(), o.pollLog));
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
