#include "reader_script.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <thread>

#include "byte_reader.h"
#include "check.h"
#include "host_checks.h"
#include "recogn.h"
#include "sandbox.h"
#include "scenario_text.h"
#include "termb/termb_sim.h"

namespace fuzz {

namespace {

enum Step : std::uint8_t {
    kInit,
    kDeinit,
    kRead,
    kField,
    kAllFields,
    kPhoto,
    kFingerprint,
    kDetect,
    kText,
    kResult,
    kClear,
    kPhotoFile,
    kFingerprintFile,
    kPlace,
    kClock,
    kFingerprintChange,
    kAge,
    kStepCount
};

constexpr int kMaxSteps = 64;
// The SDK's temporary-folder text must leave room in the library's 128-byte
// buffer for the library to find the files there: a text that fills it
// (127 bytes and the NUL) is taken as cut.
constexpr std::size_t kTempDirRoom = 126;

// When the input has no script.
const char kDefaultScript[] = {kInit, kRead, kAllFields, kPhoto, kFingerprint, kDetect, 0, 0, 0, 0, 0, kDeinit};

// A scenario the SDK always takes, for inputs whose own it refuses.
const char kFallbackScenario[] = R"({"cards": [{"type": 1, "name": "fallback", "idNum": "110105199003070025"}]})";

// The text entry points the library reads.
const char* const kTextEntries[] = {
    "getName",         "getSex",         "getNation", "getBirthdate", "getAddress", "getIDNum", "getIssue",
    "getEffectedDate", "getExpiredDate", "getEnName", "getCnName",    "getPassNum", "GetSAMID", "GetTempDir",
};
constexpr std::size_t kTextEntryCount = sizeof kTextEntries / sizeof kTextEntries[0];
// The entry points whose int result the library looks at (and one text getter).
const char* const kResultEntries[] = {
    "InitCommExt", "CloseComm",     "Authenticate", "Read_Content", "GetBmpPhotoExt", "GetTempDir",   "getCardType",
    "getSexCode",  "getNationCode", "getBirthYear", "getBirthMon",  "getBirthDay",    "getVisaTimes", "getName",
};
constexpr std::size_t kResultEntryCount = sizeof kResultEntries / sizeof kResultEntries[0];

// The detection callback's expectations; one detection at a time.
int g_expectedUserData = 0;
std::atomic<int> g_callbacksRunning{0};

void RECOGN_CALL OnCardRead(int event, int userData) {
    ++g_callbacksRunning;
    FUZZ_CHECK(event == RECOGN_EVENT_CARD_READ);
    FUZZ_CHECK(userData == g_expectedUserData);
    // Each of these would wait for the thread it runs on.
    FUZZ_CHECK(StopIdCardDiscern() == -1);
    FUZZ_CHECK(DeinitIdCard() == -1);
    FUZZ_CHECK(DiscernIdCard(OnCardRead, 0) == -1);
    // The card just read is there to query (the photo is left to the
    // script's own steps: decoding it is the slowest thing a run does).
    CheckAllFields(true);
    CheckFingerprint(true, std::nullopt);
    --g_callbacksRunning;
}

// The SDK's temporary folder as it reports it to tests, with its separator.
std::string SdkTempDir() {
    const int length = simGetTempDir(nullptr, 0);
    std::string dir(static_cast<std::size_t>(length) + 1, '\0');
    simGetTempDir(&dir[0], length + 1);
    dir.resize(static_cast<std::size_t>(length));
    return dir;
}

class Run {
public:
    explicit Run(std::string_view script) : m_in(script) {}

    void Play() {
        for (int n = 0; n < kMaxSteps && !m_in.Empty(); ++n) Do(static_cast<Step>(m_in.U8() % kStepCount));
        if (m_initialised) FUZZ_CHECK(DeinitIdCard() == 0);
        FUZZ_CHECK(DeinitIdCard() == -1);
        FUZZ_CHECK(simPortOpenCount() == 0);
    }

private:
    void Do(Step step) {
        switch (step) {
            case kInit: return Init();
            case kDeinit: return Deinit();
            case kRead: return Read();
            case kField: {
                const std::uint8_t i = m_in.U8();
                return CheckField(i >= 128 ? m_in.I32() : i % 21 - 1, m_initialised);
            }
            case kAllFields: return CheckAllFields(m_initialised);
            case kPhoto: return CheckPhoto(m_initialised);
            case kFingerprint: return CheckFingerprint(m_initialised, m_fingerprintFile);
            case kDetect: return Detect();
            case kText: return Text();
            case kResult: return Result();
            case kClear: return Clear();
            case kPhotoFile: return File("zp.bmp");
            case kFingerprintFile: return File("FP.DAT");
            case kPlace: simPlaceCard(static_cast<std::int8_t>(m_in.U8())); return;
            case kClock: FUZZ_CHECK(simSetClock(m_in.U16()) == 0); return;
            case kFingerprintChange: return FingerprintChange();
            case kAge: return Age();
            case kStepCount: break;
        }
    }

    void Init() {
        const int result = InitIdCard();
        if (m_initialised) {
            FUZZ_CHECK(result == -1);
            return;
        }
        FUZZ_CHECK(result == 0 || result == -1);
        m_initialised = result == 0;
        // Opened once on success; a failed init leaves the port closed.
        FUZZ_CHECK(simPortOpenCount() == (m_initialised ? 1 : 0));
    }

    void Deinit() {
        const int result = DeinitIdCard();
        FUZZ_CHECK(result == (m_initialised ? 0 : -1));
        m_initialised = false;
        FUZZ_CHECK(simPortOpenCount() == 0);
        FUZZ_CHECK(StopIdCardDiscern() == -1);
    }

    void Read() {
        const auto before = FieldValues();
        const int result = ReadIdCard();
        FUZZ_CHECK(result == 0 || result == -1);
        if (!m_initialised) FUZZ_CHECK(result == -1);
        if (result == -1) {
            // A failed read leaves the card read before, or no card; never
            // part of one.
            const auto after = FieldValues();
            const bool none = std::all_of(after.begin(), after.end(), [](const auto& v) { return !v; });
            FUZZ_CHECK(after == before || none);
        }
        m_fingerprintFile.reset();  // a read rewrites the SDK's files
    }

    void Detect() {
        const bool withCallback = m_in.U8() % 2 == 0;
        g_expectedUserData = m_in.I32();
        simClearCallLog();
        const int started = DiscernIdCard(withCallback ? OnCardRead : nullptr, g_expectedUserData);
        if (!m_initialised) {
            FUZZ_CHECK(started == -1);
            return;
        }
        FUZZ_CHECK(started == 0);
        FUZZ_CHECK(DiscernIdCard(OnCardRead, 0) == -1);
        // Exactly one poll: its first SDK call shows that it has begun, and
        // the stop waits for its end.
        while (simGetCallLog(nullptr, 0) == 0) std::this_thread::yield();
        FUZZ_CHECK(StopIdCardDiscern() == 0);
        FUZZ_CHECK(g_callbacksRunning == 0);
        FUZZ_CHECK(StopIdCardDiscern() == -1);
        m_fingerprintFile.reset();
    }

    void Text() {
        const char* entry = kTextEntries[m_in.U8() % kTextEntryCount];
        std::string bytes;
        switch (m_in.U8() % 4) {
            case 0: bytes = m_in.Bytes(m_in.U8()); break;
            case 1: {
                const std::size_t n = m_in.U8();
                bytes.assign(n, static_cast<char>(m_in.U8()));
                break;
            }
            case 2:
                bytes = SdkTempDir();
                bytes += m_in.Bytes(m_in.U8());
                break;
            default:
                bytes = SdkTempDir();
                bytes.resize(bytes.size() - std::min<std::size_t>(m_in.U8(), bytes.size()));
                break;
        }
        FUZZ_CHECK(simSetText(entry, bytes.data(), static_cast<int>(bytes.size())) == 0);
        if (std::string_view(entry) == "GetTempDir") {
            m_tempDirReplaced = true;
            m_fingerprintFile.reset();
        }
    }

    void Result() {
        const char* entry = kResultEntries[m_in.U8() % kResultEntryCount];
        int value = 0;
        switch (m_in.U8() % 4) {
            case 0: value = static_cast<std::int8_t>(m_in.U8()); break;
            case 1: value = m_in.I32(); break;
            case 2: value = INT_MIN; break;
            default: value = INT_MAX; break;
        }
        FUZZ_CHECK(simSetResult(entry, value) == 0);
    }

    void Clear() {
        const std::size_t i = m_in.U8();
        const char* entry = i < kTextEntryCount                       ? kTextEntries[i]
                            : i < kTextEntryCount + kResultEntryCount ? kResultEntries[i - kTextEntryCount]
                                                                      : nullptr;
        simClearOverride(entry);
        if (!entry || std::string_view(entry) == "GetTempDir") m_tempDirReplaced = false;
    }

    // A file of the SDK's in its folder, as the script says it is.
    void File(const char* name) {
        const std::uint8_t mode = m_in.U8() % 3;
        const std::string_view bytes = mode == 0 ? m_in.Bytes(m_in.U16()) : std::string_view();
        const bool isFingerprint = std::string_view(name) == "FP.DAT";
        if (isFingerprint) m_fingerprintFile.reset();
        const std::string dir = SdkTempDir();
        std::error_code ec;
        std::filesystem::create_directories(dir, ec);
        if (ec) return;  // a folder name the system refuses
        const std::string path = dir + name;
        std::filesystem::remove(path, ec);
        if (mode == 1) return;
        if (mode == 2) {
            std::filesystem::create_directory(path, ec);
            return;
        }
        if (WriteFile(path, bytes) && isFingerprint && LibraryLooksIn(dir)) m_fingerprintFile = std::string(bytes);
    }

    // Whether the library takes its files from dir, the SDK's real folder.
    bool LibraryLooksIn(const std::string& dir) const { return !m_tempDirReplaced && dir.size() <= kTempDirRoom; }

    // FP.DAT changed between the size query and the copy: the copy never
    // writes more than the query told, and says what it copied.
    void FingerprintChange() {
        const bool grow = m_in.U8() % 2 == 1;
        const std::size_t n = m_in.U16();
        int len = INT_MIN;
        const int size = GetIdcardFPData(nullptr, &len);
        if (!m_initialised) {
            FUZZ_CHECK(size == -1 && len == INT_MIN);
            return;
        }
        FUZZ_CHECK(len == size);
        if (size < 0) return;
        const std::string dir = SdkTempDir();
        const std::string now((grow ? static_cast<std::size_t>(size) : 0) + n, 'f');
        const bool looked = LibraryLooksIn(dir) && WriteFile(dir + "FP.DAT", now);
        m_fingerprintFile.reset();
        if (looked) m_fingerprintFile = now;
        // A block of exactly the size told (new char[0] for none).
        std::unique_ptr<char[]> buf(new char[static_cast<std::size_t>(size)]);
        len = INT_MIN;
        const int copied = GetIdcardFPData(buf.get(), &len);
        FUZZ_CHECK(len == copied);
        FUZZ_CHECK(copied >= -1 && copied <= size);
        if (!looked) return;
        if (now.size() > static_cast<std::size_t>(size)) {
            FUZZ_CHECK(copied == -1);
        } else {
            FUZZ_CHECK(copied == static_cast<int>(now.size()));
            FUZZ_CHECK(std::memcmp(buf.get(), now.data(), now.size()) == 0);
        }
    }

    // A file of the SDK's that looks older than it is: it may now be from
    // before the read of the card in the record, and no longer the card's.
    void Age() {
        const bool fingerprint = m_in.U8() % 2 == 1;
        const int seconds = m_in.U8() % 16;
        const std::string path = SdkTempDir() + (fingerprint ? "FP.DAT" : "zp.bmp");
        std::error_code ec;
        const auto written = std::filesystem::last_write_time(path, ec);
        if (!ec) std::filesystem::last_write_time(path, written - std::chrono::seconds(seconds), ec);
        if (fingerprint) m_fingerprintFile.reset();
    }

    ByteReader m_in;
    bool m_initialised = false;
    bool m_tempDirReplaced = false;                // GetTempDir gives other text
    std::optional<std::string> m_fingerprintFile;  // FP.DAT where the library looks
};

}  // namespace

void PlayReaderScript(std::string_view input) {
    const std::size_t nul = input.find('\0');
    const std::string_view scenario = input.substr(0, nul);
    const std::string_view script =
        nul == std::string_view::npos ? std::string_view(kDefaultScript, sizeof kDefaultScript) : input.substr(nul + 1);
    if (simLoadScenario(PlayableScenario(scenario).c_str()) != 0) {
        FUZZ_CHECK(simLoadScenario(kFallbackScenario) == 0);
    }
    // A timeline stands still at its start unless the script moves it.
    FUZZ_CHECK(simSetClock(0) == 0);
    Run(script).Play();
    simReset();
    Sandbox::Instance().ClearSdkDirs();
}

}  // namespace fuzz
