// The control API (termb_sim.h): each call takes the simulator's lock. In
// peer mode it acts on the copy it is called in, and in the reader
// instance's process starts serving the other copies (peer.h).
#include <exception>
#include <mutex>
#include <type_traits>

#include "peer.h"
#include "simulator.h"
#include "termb_sim.h"
#include "text_out.h"

namespace {

// Runs body on the one Simulator while holding its mutex and hands back body's result. An
// exception ends here, so none crosses the exported functions: the caller gets -1, or simply a
// return where body gives no value.
template <class Body>
auto Locked(Body body) noexcept -> decltype(body(termb::Simulator::Instance())) {
    try {
        termb::peer::Notice();
        // The first call builds the simulator and loads its scenario; inside the try, a failure
        // there also ends as -1.
        termb::Simulator& sim = termb::Simulator::Instance();
        std::lock_guard<std::mutex> lock(sim.mutex);
        return body(sim);
    } catch (...) {
        // The test is made at compile time, because a void body leaves no value to return.
        if constexpr (!std::is_void_v<decltype(body(termb::Simulator::Instance()))>) return -1;
    }
}

int Status(bool ok) { return ok ? 0 : -1; }

}  // namespace

using termb::Simulator;

void TERMB_SIM_CALL simReset(void) {
    Locked([](Simulator& s) { s.Reset(); });
}

int TERMB_SIM_CALL simLoadScenario(const char* json) {
    // Null is tested first, since a string_view can't be made from it.
    return Locked([json](Simulator& s) { return Status(json && s.LoadScenario(json)); });
}

// Takes -1 as well as the indexes of the scenario's cards; others give -1 and change nothing.
int TERMB_SIM_CALL simPlaceCard(int index) {
    return Locked([index](Simulator& s) { return Status(s.PlaceCard(index)); });
}

// 0 or more holds the clock at that time, and -1 lets a held clock run on from there.
int TERMB_SIM_CALL simSetClock(int ms) {
    return Locked([ms](Simulator& s) { return Status(s.SetClock(ms)); });
}

int TERMB_SIM_CALL simSetUnplugged(int unplugged) {
    return Locked([unplugged](Simulator& s) {
        if (unplugged != 0 && unplugged != 1) return -1;
        s.SetUnplugged(unplugged == 1);
        return 0;
    });
}

int TERMB_SIM_CALL simSetResult(const char* entry, int value) {
    return Locked([=](Simulator& s) { return Status(entry && s.SetResult(entry, value)); });
}

int TERMB_SIM_CALL simSetText(const char* entry, const char* bytes, int len) {
    return Locked([=](Simulator& s) {
        // Checked before the string is built, where a negative len would turn into a huge size.
        // Null bytes with len 0 give an empty text, and the explicit length lets the text contain
        // zero bytes.
        bool valid = entry && len >= 0 && (bytes || len == 0);
        return Status(valid && s.SetText(entry, std::string(bytes ? bytes : "", len)));
    });
}

void TERMB_SIM_CALL simClearOverride(const char* entry) {
    // Null is passed on deliberately: ClearOverride then drops the results and texts of all
    // entries.
    Locked([entry](Simulator& s) { s.ClearOverride(entry); });
}

int TERMB_SIM_CALL simSetDelay(const char* entry, int ms) {
    return Locked([=](Simulator& s) { return Status(entry && s.SetDelay(entry, ms)); });
}

// The log's text is made and copied out under the lock, so no other call through Locked can change
// it midway.
int TERMB_SIM_CALL simGetCallLog(char* buf, int size) {
    return Locked([=](Simulator& s) { return termb::CopyOut(s.CallLogText(), buf, size); });
}

void TERMB_SIM_CALL simClearCallLog(void) {
    Locked([](Simulator& s) { s.ClearCallLog(); });
}

int TERMB_SIM_CALL simGetTempDir(char* buf, int size) {
    return Locked([=](Simulator& s) { return termb::CopyOut(s.TempDir(), buf, size); });
}

int TERMB_SIM_CALL simPortOpenCount(void) {
    return Locked([](Simulator& s) { return s.PortOpenCount(); });
}

int TERMB_SIM_CALL simGetScenarioSource(char* buf, int size) {
    return Locked([=](Simulator& s) { return termb::CopyOut(s.Source(), buf, size); });
}

int TERMB_SIM_CALL simGetLastError(char* buf, int size) {
    return Locked([=](Simulator& s) { return termb::CopyOut(s.LastError(), buf, size); });
}
