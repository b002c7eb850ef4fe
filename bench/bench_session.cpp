#include "bench_session.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "os/environment.h"
#include "os/process_usage.h"
#include "platform_util.h"
#include "sdk_setting.h"
#include "system_probe.h"

namespace bench {
namespace {

// Card 0 does a real read's file work; card 1, the same fields, has no
// fingerprint (and its photo is switched off by an override).
constexpr const char* kScenario = R"({
  "samId": "05.01-20261223-0000001-1234567890",
  "cards": [
    { "type": 1, "name": "张三", "sex": "男", "sexCode": 1, "nation": "汉", "nationCode": 1,
      "birthdate": "19900307", "birthYear": 1990, "birthMon": 3, "birthDay": 7,
      "address": "示例省样板市虚构路1号示例小区3栋2单元501室", "idNum": "110105199003070025",
      "issue": "样板市公安局示例分局", "effectedDate": "20200101", "expiredDate": "20400101" },
    { "type": 1, "name": "张三", "sex": "男", "sexCode": 1, "nation": "汉", "nationCode": 1,
      "birthdate": "19900307", "birthYear": 1990, "birthMon": 3, "birthDay": 7,
      "address": "示例省样板市虚构路1号示例小区3栋2单元501室", "idNum": "110105199003070025",
      "issue": "样板市公安局示例分局", "effectedDate": "20200101", "expiredDate": "20400101",
      "fingerprint": false }
  ],
  "reader": null
})";

std::string BuiltLibrary(const std::string& base) { return support::BinFile(support::LibraryFileName(base)); }

// Starts el's log empty and points EL_LOG at it, at the given level: before
// anything logs. RECOGN_BENCH_LOG names another file (say, on a RAM disk).
// Also makes this process the simulator's peer reader, before the SDK's
// first call, and starts recogn with the SDK in this process.
std::string PrepareProcess(int level) {
    os::SetEnv("TERMB_SIM_PEER", std::to_string(OwnProcessId()).c_str());
    os::SetEnv("RECOGN_SDK_PROCESS", "in-process");
    const std::string chosen = os::ReadEnv("RECOGN_BENCH_LOG").value_or("");
    std::string path = !chosen.empty() ? chosen : support::BinFile("recogn-bench.log");
    std::remove(path.c_str());
    os::SetEnv("EL_LOG", path.c_str());
    os::SetEnv("EL_LOG_LEVEL", std::to_string(level).c_str());
    return path;
}

// A library of the instant SDK's folder, which holds recogn's copy beside it.
std::string InstantLibrary(const std::string& base) {
    return support::BinFile(std::string("instant") + (support::kWindows ? "\\" : "/") + support::LibraryFileName(base));
}

}  // namespace

BenchSession::BenchSession(int logLevel)
    : m_logPath(PrepareProcess(logLevel)),
      m_logLevel(logLevel),
      m_sdk(support::Library::Open(BuiltLibrary("termb"))),
      m_recogn(support::Library::Open(BuiltLibrary("recogn"))),
      m_instantSdk(support::Library::Open(InstantLibrary("termb"))),
      m_instantRecogn(support::Library::Open(InstantLibrary("recogn"))),
      m_el(support::Library::Open(BuiltLibrary("el"))),
      InitIdCard(m_recogn.Require<PFN_InitIdCard>("InitIdCard")),
      DeinitIdCard(m_recogn.Require<PFN_DeinitIdCard>("DeinitIdCard")),
      ReadIdCard(m_recogn.Require<PFN_ReadIdCard>("ReadIdCard")),
      GetIdCardData(m_recogn.Require<PFN_GetIdCardData>("GetIdCardData")),
      DiscernIdCard(m_recogn.Require<PFN_DiscernIdCard>("DiscernIdCard")),
      StopIdCardDiscern(m_recogn.Require<PFN_StopIdCardDiscern>("StopIdCardDiscern")),
      SimLoadScenario(m_sdk.Require<decltype(SimLoadScenario)>("simLoadScenario")),
      SimPlaceCard(m_sdk.Require<decltype(SimPlaceCard)>("simPlaceCard")),
      SimSetResult(m_sdk.Require<decltype(SimSetResult)>("simSetResult")),
      SimClearOverride(m_sdk.Require<decltype(SimClearOverride)>("simClearOverride")),
      SimGetCallLog(m_sdk.Require<decltype(SimGetCallLog)>("simGetCallLog")),
      SimClearCallLog(m_sdk.Require<decltype(SimClearCallLog)>("simClearCallLog")),
      m_instantInit(m_instantRecogn.Require<PFN_InitIdCard>("InitIdCard")),
      m_instantDeinit(m_instantRecogn.Require<PFN_DeinitIdCard>("DeinitIdCard")),
      m_instantRead(m_instantRecogn.Require<PFN_ReadIdCard>("ReadIdCard")),
      m_instantGetData(m_instantRecogn.Require<PFN_GetIdCardData>("GetIdCardData")),
      m_elWriteInfo(m_el.Require<ElWriteInfoFn>("elWriteInfo")),
      m_elGetLogPath(m_el.Require<ElGetLogPathFn>("elGetLogPath")),
      m_direct(m_sdk),
      m_instantDirect(m_instantSdk),
      m_libraryRead(ReadIdCard),
      m_directRead(&m_direct) {
    if (SimLoadScenario(kScenario) != 0) throw std::runtime_error("the simulator refused the scenario");
    if (InitIdCard() != 0) throw std::runtime_error("InitIdCard failed");
    if (m_instantInit() != 0) throw std::runtime_error("InitIdCard failed on the instant SDK");
    CheckSameCalls();
    CheckInstantRead();
}

BenchSession::~BenchSession() {
    StopIdCardDiscern();
    DeinitIdCard();
    m_instantDeinit();
}

void BenchSession::Use(SdkWork work) {
    bool instant = work == SdkWork::Instant;
    m_libraryRead = instant ? m_instantRead : ReadIdCard;
    m_directRead = instant ? &m_instantDirect : &m_direct;
    if (instant) return;
    SimClearOverride(nullptr);
    SimSetResult("Authenticate", 1);
    if (work == SdkWork::Lean) SimSetResult("GetBmpPhotoExt", 1);
    SimPlaceCard(work == SdkWork::Lean ? 1 : 0);
}

void BenchSession::UseHelper(bool helper) {
    StopIdCardDiscern();
    DeinitIdCard();
    os::SetEnv("RECOGN_SDK_PROCESS", helper ? "helper" : "in-process");
    m_inHelper = helper;
    if (InitIdCard() != 0) {
        throw std::runtime_error(helper ? "InitIdCard failed with the SDK in the helper" : "InitIdCard failed");
    }
    if (helper && HelperProcessId() == 0) throw std::runtime_error("no helper process after InitIdCard");
    CheckSameCalls();
}

void BenchSession::UseSelfServedHelper(SdkWork work) {
    if (work == SdkWork::Instant) throw std::logic_error("the instant SDK has no helper");
    // The scenario with the settings Use(work) makes here.
    std::string scenario = kScenario;
    const std::string empty = "\"reader\": null";
    scenario.replace(scenario.find(empty), empty.size(),
                     work == SdkWork::Lean
                         ? "\"reader\": 1, \"results\": { \"Authenticate\": 1, \"GetBmpPhotoExt\": 1 }"
                         : "\"reader\": 0, \"results\": { \"Authenticate\": 1 }");
    const std::string path = support::BinFile("bench-helper-scenario.json");
    {
        std::FILE* file = std::fopen(path.c_str(), "wb");
        if (!file) throw std::runtime_error("cannot write " + path);
        bool written = std::fwrite(scenario.data(), 1, scenario.size(), file) == scenario.size();
        if (std::fclose(file) != 0 || !written) throw std::runtime_error("cannot write " + path);
    }
    // Read by the helper's simulator at its first call; this one has long
    // settled into serving.
    os::SetEnv("TERMB_SIM_PEER", nullptr);
    os::SetEnv("TERMB_SIM_SCENARIO", path.c_str());
    StopIdCardDiscern();
    DeinitIdCard();
    os::SetEnv("RECOGN_SDK_PROCESS", "helper");
    int init = InitIdCard();
    os::SetEnv("TERMB_SIM_PEER", std::to_string(OwnProcessId()).c_str());
    os::SetEnv("TERMB_SIM_SCENARIO", nullptr);
    m_inHelper = true;
    m_libraryRead = ReadIdCard;
    m_directRead = &m_direct;
    if (init != 0) throw std::runtime_error("InitIdCard failed with the helper's own simulator");
    if (LibraryRead() != 0) throw std::runtime_error("ReadIdCard failed with the helper's own simulator");
}

unsigned long BenchSession::HelperProcessId() const {
    // The helper for the bench's SDK, of the bench's bitness (on 64-bit
    // Windows recogn_helper64.exe).
    const int bits = static_cast<int>(sizeof(void*) * 8);
    std::vector<unsigned long> ids = os::ChildProcesses(recogn_setting::HelperFileName(bits));
    return ids.empty() ? 0 : ids.front();
}

std::string BenchSession::CallLog() const {
    int n = SimGetCallLog(nullptr, 0);
    std::string text(static_cast<std::size_t>(n) + 1, '\0');
    SimGetCallLog(&text[0], n + 1);
    text.resize(static_cast<std::size_t>(n));
    return text;
}

void BenchSession::CheckSameCalls() {
    Use(SdkWork::Files);
    SimClearCallLog();
    if (LibraryRead() != 0) throw std::runtime_error("ReadIdCard failed");
    std::string library = CallLog();
    SimClearCallLog();
    if (DirectRead() != 0) throw std::runtime_error("the baseline read failed");
    std::string direct = CallLog();
    SimClearCallLog();
    if (library != direct) {
        throw std::runtime_error("recogn and the baseline make different SDK calls:\n" + library + "--- baseline:\n" +
                                 direct);
    }
}

// The instant SDK keeps no call log: both reads must succeed and give the
// same card.
void BenchSession::CheckInstantRead() {
    Use(SdkWork::Instant);
    if (LibraryRead() != 0 || DirectRead() != 0) throw std::runtime_error("a read on the instant SDK failed");
    char idNumber[128] = {0};
    if (m_instantGetData(RECOGN_A_ID_NUMBER, idNumber) < 0 ||
        std::strcmp(idNumber, m_instantDirect.record().idNum) != 0) {
        throw std::runtime_error("recogn and the baseline read different cards on the instant SDK");
    }
    Use(SdkWork::Files);
}

}  // namespace bench
