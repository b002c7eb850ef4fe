// The control API (termb_sim.h): each call takes the simulator's lock.
#include <exception>
#include <mutex>
#include <type_traits>

#include "simulator.h"
#include "termb_sim.h"
#include "text_out.h"

namespace {

template <class Body>
auto locked(Body body) noexcept -> decltype(body(termb::Simulator::instance())) {
    try {
        termb::Simulator& sim = termb::Simulator::instance();
        std::lock_guard<std::mutex> lock(sim.mutex);
        return body(sim);
    } catch (...) {
        if constexpr (!std::is_void_v<decltype(body(termb::Simulator::instance()))>) return -1;
    }
}

int status(bool ok) { return ok ? 0 : -1; }

}  // namespace

using termb::Simulator;

void TERMB_SIM_CALL simReset(void) {
    locked([](Simulator& s) { s.reset(); });
}

int TERMB_SIM_CALL simLoadScenario(const char* json) {
    return locked([json](Simulator& s) { return status(json && s.loadScenario(json)); });
}

int TERMB_SIM_CALL simPlaceCard(int index) {
    return locked([index](Simulator& s) { return status(s.placeCard(index)); });
}

int TERMB_SIM_CALL simSetClock(int ms) {
    return locked([ms](Simulator& s) { return status(s.setClock(ms)); });
}

int TERMB_SIM_CALL simSetUnplugged(int unplugged) {
    return locked([unplugged](Simulator& s) {
        if (unplugged != 0 && unplugged != 1) return -1;
        s.setUnplugged(unplugged == 1);
        return 0;
    });
}

int TERMB_SIM_CALL simSetResult(const char* entry, int value) {
    return locked([=](Simulator& s) { return status(entry && s.setResult(entry, value)); });
}

int TERMB_SIM_CALL simSetText(const char* entry, const char* bytes, int len) {
    return locked([=](Simulator& s) {
        bool valid = entry && len >= 0 && (bytes || len == 0);
        return status(valid && s.setText(entry, std::string(bytes ? bytes : "", len)));
    });
}

void TERMB_SIM_CALL simClearOverride(const char* entry) {
    locked([entry](Simulator& s) { s.clearOverride(entry); });
}

int TERMB_SIM_CALL simSetDelay(const char* entry, int ms) {
    return locked([=](Simulator& s) { return status(entry && s.setDelay(entry, ms)); });
}

int TERMB_SIM_CALL simGetCallLog(char* buf, int size) {
    return locked([=](Simulator& s) { return termb::copyOut(s.callLog(), buf, size); });
}

void TERMB_SIM_CALL simClearCallLog(void) {
    locked([](Simulator& s) { s.clearCallLog(); });
}

int TERMB_SIM_CALL simGetTempDir(char* buf, int size) {
    return locked([=](Simulator& s) { return termb::copyOut(s.tempDir(), buf, size); });
}

int TERMB_SIM_CALL simPortOpenCount(void) {
    return locked([](Simulator& s) { return s.portOpenCount(); });
}

int TERMB_SIM_CALL simGetScenarioSource(char* buf, int size) {
    return locked([=](Simulator& s) { return termb::copyOut(s.source(), buf, size); });
}

int TERMB_SIM_CALL simGetLastError(char* buf, int size) {
    return locked([=](Simulator& s) { return termb::copyOut(s.lastError(), buf, size); });
}
