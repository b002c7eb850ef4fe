// Peer mode: the simulator loaded in this process is the reader instance
// (TERMB_SIM_PEER names this process), and a peer program (termb_peer_child)
// loads its own copy from a staged folder and calls the SDK there, as the
// recogn helper does. What the peer gets must be what a call here gets,
// byte for byte, with the calls in this process's call log.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "fake_reader.h"
#include "fixtures.h"
#include "os/process.h"
#include "sim_peer.h"
#include "stage.h"

namespace termb_test {
namespace {

using namespace std::chrono_literals;

constexpr auto kPatient = 60s;  // for answers that come at once unless broken
constexpr char kFill = 'Z';     // as the peer sets its buffers
constexpr std::size_t kGuard = 16;

int ResultOf(const std::string& answer) {
    std::uint32_t v = 0;
    for (int i = 0; i < 4 && i < static_cast<int>(answer.size()); ++i) {
        v |= static_cast<std::uint32_t>(static_cast<unsigned char>(answer[static_cast<std::size_t>(i)])) << (8 * i);
    }
    return static_cast<int>(v);
}

std::string Answer(int result, const std::string& bytes = {}) {
    std::string out;
    for (int i = 0; i < 4; ++i) out += static_cast<char>((static_cast<std::uint32_t>(result) >> (8 * i)) & 0xFF);
    return out + bytes;
}

// A frame: the payload's length as 4 bytes, little-endian, then the payload.
std::string Frame(const std::string& payload) { return Answer(static_cast<int>(payload.size())) + payload; }

// The text in an answer's buffer, up to its NUL.
std::string TextOf(const std::string& answer) { return answer.substr(4, answer.find('\0', 4) - 4); }

// The same call made in this process, answered as the peer answers it.
std::string HereInt(TermbIntFn fn, int) { return Answer(fn()); }
std::string HereIntArg(TermbIntArgFn fn, int value) { return Answer(fn(value)); }
std::string HereText(TermbTextFn fn, int size) {
    std::string buf(static_cast<std::size_t>(size) + kGuard, kFill);
    int result = fn(buf.data(), size);
    return Answer(result, buf);
}
std::string HereBuf(TermbBufFn fn, int) {
    std::string buf(128 + kGuard, kFill);
    int result = fn(buf.data());
    return Answer(result, buf);
}
std::string HerePath(TermbPathFn, int) { return {}; }

std::string Here(const std::string& name, int arg) {
    Termb& t = Sdk();
#define HERE_ENTRY(entry, member, kind) \
    if (name == #entry) return Here##kind(t.entry, arg);
    TERMB_ENTRY_POINTS(HERE_ENTRY)
#undef HERE_ENTRY
    ADD_FAILURE() << "no entry point " << name;
    return {};
}

// The card getters (named get...) that take no path, by name.
std::vector<std::string> CardGetters() {
    std::vector<std::string> names;
#define GETTER_ENTRY(entry, member, kind) \
    if (std::string(#entry).rfind("get", 0) == 0) names.push_back(#entry);
    TERMB_ENTRY_POINTS(GETTER_ENTRY)
#undef GETTER_ENTRY
    return names;
}

// A copy of the libraries as in a host's folder, for the peers to load.
const support::Stage& PeerStage() {
    static support::Stage stage;
    return stage;
}

// A peer program with its own copy of the simulator.
class Peer {
public:
    // readerPid: what TERMB_SIM_PEER says in it (this process by default);
    // stderrFile: where its standard error goes (inherited when empty).
    explicit Peer(const std::string& readerPid = support::OwnProcessId(), const std::string& stderrFile = {}) {
        os::ProcessOptions options;
        options.program = support::BinFile(support::kWindows ? "termb_peer_child.exe" : "termb_peer_child");
        options.arguments = {PeerStage().sdkPath()};
        if (!stderrFile.empty()) options.arguments.push_back(stderrFile);
        options.environment = {{"TERMB_SIM_PEER", readerPid}};
        std::string why;
        m_process = os::Process::Start(options, why);
        if (!m_process) ADD_FAILURE() << "cannot start " << options.program << ": " << why;
    }

    // The call's answer: the int result (ResultOf) and, for a buffer, the
    // buffer and its guard bytes.
    std::string Call(const std::string& name, const std::optional<std::string>& arg = std::nullopt) {
        Send(name, arg);
        return Receive();
    }
    int Int(const std::string& name, const std::optional<std::string>& arg = std::nullopt) {
        return ResultOf(Call(name, arg));
    }
    void Send(const std::string& name, const std::optional<std::string>& arg = std::nullopt) {
        if (!m_process) return;
        os::IoResult sent = m_process->WriteFrame(arg ? name + "\t" + *arg : name, kPatient);
        EXPECT_TRUE(sent.Ok()) << sent.error;
    }
    std::string Receive() {
        std::string answer;
        if (!m_process) return answer;
        os::IoResult got = m_process->ReadFrame(answer, 1 << 20, kPatient);
        EXPECT_TRUE(got.Ok()) << got.error;
        return answer;
    }
    os::Process& Process() { return *m_process; }

private:
    std::optional<os::Process> m_process;
};

class PeerTest : public TermbTest {
protected:
    void SetUp() override {
        TermbTest::SetUp();
        t.simReset();  // the first export with TERMB_SIM_PEER set starts serving
    }
    // The reader's call log as lines.
    std::vector<std::string> Log() {
        std::vector<std::string> lines;
        std::string text = t.CallLog();
        for (std::size_t at = 0, end; (end = text.find('\n', at)) != std::string::npos; at = end + 1) {
            lines.push_back(text.substr(at, end - at));
        }
        return lines;
    }

    support::SimPeerReader m_reader;
};

TEST_F(PeerTest, ReadsEachCardKindAsTheReaderServesIt) {
    Peer peer;
    struct Card {
        int index;
        int type;
        const char* name;  // UTF-8
    } const cards[] = {{0, 1, "张三"}, {1, 2, "SAMPLE ALEX"}, {2, 3, "李四"}};
    for (const Card& card : cards) {
        SCOPED_TRACE(card.name);
        ASSERT_EQ(0, t.simPlaceCard(card.index));
        t.simClearCallLog();
        EXPECT_EQ(1, peer.Int("InitCommExt"));
        EXPECT_EQ(1, peer.Int("Authenticate"));
        EXPECT_EQ(1, peer.Int("Read_Content", "1"));
        EXPECT_EQ((std::vector<std::string>{"InitCommExt", "Authenticate", "Read_Content(1)"}), Log());
        // Large enough for every text, the photo's base64 too.
        const int size = 64 * 1024;
        for (const std::string& getter : CardGetters()) {
            std::string there = peer.Call(getter, std::to_string(size));
            EXPECT_EQ(Here(getter, size), there) << getter;
        }
        EXPECT_EQ(card.type, peer.Int("getCardType"));
        std::string name = TextOf(peer.Call("getName", "32"));
        EXPECT_EQ(card.name, Utf8FromServed(name));
        EXPECT_EQ(1, peer.Int("CloseComm"));
    }
    if (support::kWindows) {
        ASSERT_EQ(0, t.simPlaceCard(0));
        peer.Int("InitCommExt");
        peer.Int("Read_Content", "1");
        EXPECT_EQ("\xD5\xC5\xC8\xFD", TextOf(peer.Call("getName", "32")));  // 张三 in code page 936
    }
    // The peer's own copy took no part in it.
    EXPECT_EQ("", peer.Call("log"));
}

TEST_F(PeerTest, BuffersGetExactlyWhatTheyWouldGetHere) {
    Peer peer;
    ASSERT_EQ(1, peer.Int("InitCommExt"));
    ASSERT_EQ(1, peer.Int("Read_Content", "1"));
    const std::string longName(40, 'N');
    ASSERT_EQ(0, t.simSetText("getIssue", longName.data(), static_cast<int>(longName.size())));
    const std::string longSam(200, 'S');
    ASSERT_EQ(0, t.simSetText("GetSAMID", longSam.data(), static_cast<int>(longSam.size())));
    struct Case {
        const char* entry;
        int size;
    } const cases[] = {
        {"getIssue", 16},            // an override longer than the buffer: 16 bytes, no NUL
        {"getIssue", 0},             // no room: nothing written
        {"getAddress", 10},          // cut on a character boundary, with its NUL
        {"GetSAMID", 0},             // its fixed 128 bytes, of the 200 set
        {"getBMPPhotoBase64", 100},  // too small: -1 and an empty text
        {"GetTempDir", 4},           // cut: 0
        {"GetSAMIDEx", 64},
    };
    for (const Case& c : cases) {
        std::string there = peer.Call(c.entry, std::to_string(c.size));
        EXPECT_EQ(Here(c.entry, c.size), there) << c.entry << " " << c.size;
    }
    std::string cut = peer.Call("getIssue", "16");
    EXPECT_EQ(std::string(16, 'N') + std::string(kGuard, kFill), cut.substr(4));
}

TEST_F(PeerTest, UnpluggedReaderAsThePeerSeesIt) {
    Peer peer;
    ASSERT_EQ(0, t.simSetUnplugged(1));
    EXPECT_GT(0, peer.Int("InitCommExt"));
    EXPECT_EQ(0, peer.Int("Authenticate"));
    EXPECT_EQ(-1, peer.Int("Read_Content", "1"));
    EXPECT_EQ(0, ResultOf(peer.Call("GetSAMID")));
    EXPECT_EQ(0, t.simPortOpenCount());
    EXPECT_EQ((std::vector<std::string>{"InitCommExt [unplugged]", "Authenticate [unplugged]",
                                        "Read_Content(1) [unplugged]", "GetSAMID [unplugged]"}),
              Log());
    ASSERT_EQ(0, t.simSetUnplugged(0));
    EXPECT_EQ(1, peer.Int("InitCommExt"));
    EXPECT_EQ(1, t.simPortOpenCount());
    EXPECT_EQ(1, peer.Int("Authenticate"));
}

TEST_F(PeerTest, PhotoAndFingerprintFilesAreWhereGetTempDirSays) {
    Peer peer;
    ASSERT_EQ(1, peer.Int("InitCommExt"));
    ASSERT_EQ(1, peer.Int("Read_Content", "1"));
    ASSERT_EQ(1, peer.Int("GetBmpPhotoExt"));
    std::string temp = TextOf(peer.Call("GetTempDir", "512"));
    EXPECT_EQ(t.TempDir(), temp);
    std::optional<std::string> bmp = support::TryReadFile(support::FromAnsi(temp) + "zp.bmp");
    ASSERT_TRUE(bmp) << temp;
    EXPECT_EQ("BM", bmp->substr(0, 2));
    EXPECT_TRUE(support::TryReadFile(support::FromAnsi(temp) + "FP.DAT"));
    // A path of the peer's (ASCII, as the peer passes its argument on):
    // written by the reader, on the same machine.
    support::TempDir dir;
    EXPECT_EQ(1, peer.Int("GetBmpPhoto", dir.File("photo.bmp")));
    EXPECT_EQ(bmp, support::TryReadFile(dir.File("photo.bmp")));
}

TEST_F(PeerTest, APeerKilledMidCallLeavesTheOthersServed) {
    ASSERT_EQ(0, t.simSetDelay("GetCardInfo", 1500));
    Peer doomed;
    doomed.Send("GetCardInfo");
    // Logged as it comes in, before its delay.
    for (auto until = std::chrono::steady_clock::now() + kPatient;
         Log().empty() && std::chrono::steady_clock::now() < until;) {
        std::this_thread::sleep_for(5ms);
    }
    ASSERT_EQ(std::vector<std::string>{"GetCardInfo"}, Log());
    doomed.Process().Terminate();
    EXPECT_TRUE(doomed.Process().Wait(kPatient));

    // Served while the dead peer's call still sleeps in the reader.
    Peer other;
    EXPECT_EQ(1, other.Int("InitCommExt"));
    EXPECT_EQ(1, other.Int("Authenticate"));
    EXPECT_EQ(1, other.Int("Read_Content", "1"));
    // Slow here too, and past the dead peer's end.
    EXPECT_EQ(0, other.Int("GetCardInfo"));
    EXPECT_EQ(1, other.Int("getSexCode"));
    Peer third;
    EXPECT_EQ(1, third.Int("getSexCode"));
    EXPECT_EQ(1, third.Int("InitCommExt"));
    EXPECT_EQ(2, t.simPortOpenCount());
}

TEST_F(PeerTest, NoReaderProcessIsAReaderThatIsGone) {
    // The id of a process that has ended.
    std::string dead;
    {
        Peer ended("1");
        ended.Process().CloseInput();
        ASSERT_TRUE(ended.Process().Wait(kPatient));
        dead = std::to_string(ended.Process().Id());
    }
    support::TempDir dir;
    const std::string errors = dir.File("stderr.txt");
    Peer peer(dead, errors);
    EXPECT_GT(0, peer.Int("InitCommExt"));
    EXPECT_GT(0, peer.Int("InitComm", "1001"));
    EXPECT_EQ(0, peer.Int("Authenticate"));
    EXPECT_EQ(-1, peer.Int("Read_Content", "1"));
    EXPECT_EQ(-1, peer.Int("ReadContent"));
    std::string name = peer.Call("getName", "32");
    EXPECT_EQ(0, ResultOf(name));
    EXPECT_EQ("", TextOf(name));
    EXPECT_EQ("", TextOf(peer.Call("GetSAMID")));
    EXPECT_EQ(-1, peer.Int("getCardType"));
    // Nothing reached this process's reader.
    EXPECT_TRUE(Log().empty());
    // Said once, in the peer's copy.
    std::string error = peer.Call("error");
    EXPECT_NE(std::string::npos, error.find("TERMB_SIM_PEER names process " + dead)) << error;
    peer.Process().CloseInput();
    EXPECT_TRUE(peer.Process().Wait(kPatient));
    std::string said = support::ReadFile(errors);
    std::size_t first = said.find("termb simulator: ");
    EXPECT_NE(std::string::npos, first) << said;
    EXPECT_EQ(std::string::npos, said.find("termb simulator: ", first + 1)) << said;
}

TEST_F(PeerTest, AnswersOutOfBoundsAreNeverTaken) {
    struct Case {
        const char* what;
        std::string answer;  // the frame as sent
        const char* entry;
        std::optional<std::string> arg;
    } const cases[] = {
        {"a text longer than the buffer", Frame(Answer(1, std::string(100, 'X'))), "getName", "16"},
        {"bytes for a call without a buffer", Frame(Answer(1, "XY")), "Authenticate", std::nullopt},
        {"shorter than a result", Frame(std::string(2, '\1')), "getName", "16"},
        {"a length of nearly 4 GiB", std::string("\xF0\xFF\xFF\xFF"), "getName", "16"},
    };
    // Ids no process has.
    std::uint32_t pid = 4000000000u;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string id = std::to_string(++pid);
        FakeReader fake(pid, c.answer);
        Peer peer(id);
        std::string answer = peer.Call(c.entry, c.arg);
        EXPECT_FALSE(fake.Request().empty());
        // Answered as a reader that is gone: nothing of the bytes taken.
        if (c.arg) {
            EXPECT_EQ(Answer(0, std::string(1, '\0') + std::string(15 + kGuard, kFill)), answer);
        } else {
            EXPECT_EQ(0, ResultOf(answer));
        }
        EXPECT_GT(0, peer.Int("InitCommExt"));
        std::string error = peer.Call("error");
        EXPECT_NE(std::string::npos, error.find("process " + id)) << error;
    }
}

}  // namespace
}  // namespace termb_test
