// The SDK entry points: their work in this copy (termb::local, each with
// the signature of its kind of call, local_entries.h), and the exports,
// made from the list with the kind of call that termb.h declares them with
// (a mismatch does not compile), which hand each call to peer mode or to
// the work here. Each call is logged, then waits its delay with the
// simulator unlocked, then does its work under the lock. A forced result
// (simSetResult) replaces the work of the plain entry points; the text
// entry points still write their text and only return the forced int.
#include <chrono>
#include <thread>

#include "card_data.h"
#include "host.h"
#include "local_entries.h"
#include "peer.h"
#include "photo.h"
#include "simulator.h"
#include "termb.h"
#include "text_out.h"

namespace termb {
namespace {

class Call {
public:
    // Without a delay the call is logged and done in one hold of the lock,
    // so its log line tells the reader's state its work saw.
    explicit Call(Entry e, std::optional<int> arg = std::nullopt) : sim(Simulator::Instance()), m_lock(sim.mutex) {
        int delay = sim.LogCall(e, arg);
        if (delay > 0) {
            m_lock.unlock();
            std::this_thread::sleep_for(std::chrono::milliseconds(delay));
            m_lock.lock();
        }
        forced = sim.ForcedResult(e);
        text = sim.ForcedText(e);
    }

    Simulator& sim;
    std::optional<int> forced;
    std::optional<std::string> text;

private:
    std::unique_lock<std::mutex> m_lock;
};

// No exception crosses into the host.
template <class Body>
int Guarded(Body body) noexcept {
    try {
        return body();
    } catch (...) {
        return -1;
    }
}

template <class Work>
int Action(Entry e, std::optional<int> arg, Work work) {
    return Guarded([&] {
        Call c(e, arg);
        return c.forced ? *c.forced : work(c.sim);
    });
}

// source(sim) gives the text and the natural result.
template <class Source>
int TextEntry(Entry e, std::optional<int> arg, const TextOut& out, Source source) {
    return Guarded([&] {
        Call c(e, arg);
        auto [text, result] = source(c.sim);
        if (c.text) {
            PutRaw(*c.text, out);
        } else {
            PutText(text, out);
        }
        return c.forced.value_or(result);
    });
}

int FieldText(Entry e, TextField f, const TextOut& out) {
    return TextEntry(e, out.Size(), out, [f](Simulator& s) {
        const Card* card = s.CardRead();
        return std::pair(card ? host::TextFromUtf8(card->Text(f)) : std::string(), card ? 1 : 0);
    });
}

int FieldNumber(Entry e, NumberField f) {
    return Action(e, std::nullopt, [f](Simulator& s) {
        const Card* card = s.CardRead();
        return card ? card->Number(f) : -1;
    });
}

int SamText(Entry e, std::optional<int> arg, const TextOut& out) {
    return TextEntry(e, arg, out, [](Simulator& s) {
        bool open = s.ReaderAnswers();
        return std::pair(open ? host::TextFromUtf8(s.SamId()) : std::string(), open ? 1 : 0);
    });
}

int SamCheck(Entry e) {
    return Action(e, std::nullopt, [](Simulator& s) { return s.ReaderAnswers() ? 1 : 0; });
}

int Unsupported(Entry e) {
    return Action(e, std::nullopt, [](Simulator&) { return 0; });
}

int ReadCard(Entry e, std::optional<int> mode) {
    return Action(e, mode, [](Simulator& s) { return s.Read(); });
}

// The text's length, 0 when there is no data, -1 when it does not fit.
int Base64Out(Entry e, const TextOut& out, std::vector<unsigned char> (*data)(const Card&)) {
    return Action(e, out.Size(), [&](Simulator& s) {
        const Card* card = s.CardRead();
        std::vector<unsigned char> bytes = card ? data(*card) : std::vector<unsigned char>();
        if (bytes.empty()) {
            PutText("", out);
            return 0;
        }
        std::string text = Base64(bytes);
        if (PutText(text, out)) return static_cast<int>(text.size());
        PutText("", out);
        return -1;
    });
}

// The port follows the result, forced or not: success opens it.
int PortCall(Entry e, std::optional<int> arg, int (Simulator::*work)(std::optional<int>)) {
    return Guarded([&] {
        Call c(e, arg);
        return (c.sim.*work)(c.forced);
    });
}

std::vector<unsigned char> BmpOf(const Card& c) { return c.photo ? PhotoBmp(*c.photo) : std::vector<unsigned char>(); }
std::vector<unsigned char> JpegOf(const Card& c) {
    return c.photo ? PhotoJpeg(*c.photo) : std::vector<unsigned char>();
}

}  // namespace

namespace local {

int InitComm(int port) { return PortCall(Entry::InitComm, port, &Simulator::OpenPort); }
int InitCommExt() { return PortCall(Entry::InitCommExt, {}, &Simulator::OpenPort); }
int CloseComm() { return PortCall(Entry::CloseComm, {}, &Simulator::ClosePort); }

int Authenticate() {
    return Action(Entry::Authenticate, {}, [](Simulator& s) { return s.Authenticate(); });
}
int Read_Content(int mode) { return ReadCard(Entry::Read_Content, mode); }
int ReadContent() { return ReadCard(Entry::ReadContent, {}); }

int GetSAMID(TextOut out) { return SamText(Entry::GetSAMID, {}, out); }
int GetSAMIDEx(TextOut out) { return SamText(Entry::GetSAMIDEx, out.Size(), out); }

int GetBmpPhoto(const char* path) {
    return Action(Entry::GetBmpPhoto, {},
                  [path](Simulator& s) { return path && *path && s.WritePhotoTo(path) ? 1 : 0; });
}
int GetBmpPhotoExt() {
    return Action(Entry::GetBmpPhotoExt, {}, [](Simulator& s) { return s.WritePhoto(); });
}

int Reset_SAM() { return SamCheck(Entry::Reset_SAM); }
int GetSAMStatus() { return SamCheck(Entry::GetSAMStatus); }
int GetCardInfo() { return Unsupported(Entry::GetCardInfo); }

int SetTempDir(const char* dir) {
    return Action(Entry::SetTempDir, {}, [dir](Simulator& s) { return dir && s.SetTempDir(dir) ? 1 : 0; });
}
int GetTempDir(TextOut out) {
    return TextEntry(Entry::GetTempDir, out.Size(), out, [&](Simulator& s) {
        bool ready = s.EnsureTempDir();
        bool fits = static_cast<int>(s.TempDir().size()) < out.Size();
        return std::pair(s.TempDir(), ready && fits ? 1 : 0);
    });
}

int SetPhotoJPGPathName(const char* path) {
    return Action(Entry::SetPhotoJPGPathName, {}, [path](Simulator& s) {
        s.SetJpegPath(path ? path : "");
        return 1;
    });
}
int GetPhotoJPGPathName(TextOut out) {
    return Action(Entry::GetPhotoJPGPathName, out.Size(),
                  [&](Simulator& s) { return PutText(s.JpegPath(), out) ? 1 : 0; });
}

int getName(TextOut out) { return FieldText(Entry::getName, TextField::name, out); }
int getSex(TextOut out) { return FieldText(Entry::getSex, TextField::sex, out); }
int getSexCode() { return FieldNumber(Entry::getSexCode, NumberField::sexCode); }
int getNation(TextOut out) { return FieldText(Entry::getNation, TextField::nation, out); }
int getNationCode() { return FieldNumber(Entry::getNationCode, NumberField::nationCode); }
int getBirthdate(TextOut out) { return FieldText(Entry::getBirthdate, TextField::birthdate, out); }
int getBirthYear() { return FieldNumber(Entry::getBirthYear, NumberField::birthYear); }
int getBirthMon() { return FieldNumber(Entry::getBirthMon, NumberField::birthMon); }
int getBirthDay() { return FieldNumber(Entry::getBirthDay, NumberField::birthDay); }
int getAddress(TextOut out) { return FieldText(Entry::getAddress, TextField::address, out); }
int getIDNum(TextOut out) { return FieldText(Entry::getIDNum, TextField::idNum, out); }
int getIssue(TextOut out) { return FieldText(Entry::getIssue, TextField::issue, out); }
int getEffectedDate(TextOut out) { return FieldText(Entry::getEffectedDate, TextField::effectedDate, out); }
int getExpiredDate(TextOut out) { return FieldText(Entry::getExpiredDate, TextField::expiredDate, out); }
int getEnName(TextOut out) { return FieldText(Entry::getEnName, TextField::enName, out); }
int getCnName(TextOut out) { return FieldText(Entry::getCnName, TextField::cnName, out); }
int getPassNum(TextOut out) { return FieldText(Entry::getPassNum, TextField::passNum, out); }
int getVisaTimes() { return FieldNumber(Entry::getVisaTimes, NumberField::visaTimes); }

int getBMPPhotoBase64(TextOut out) { return Base64Out(Entry::getBMPPhotoBase64, out, BmpOf); }
int getJPGPhotoBase64(TextOut out) { return Base64Out(Entry::getJPGPhotoBase64, out, JpegOf); }
int getFPDataBase64(TextOut out) { return Base64Out(Entry::getFPDataBase64, out, FingerprintData); }

int DecodeIDBaseMsg() { return Unsupported(Entry::DecodeIDBaseMsg); }
int DecodeGCBaseMsg() { return Unsupported(Entry::DecodeGCBaseMsg); }

int getCardType() {
    return Action(Entry::getCardType, {}, [](Simulator& s) {
        const Card* card = s.CardRead();
        return card ? card->type : -1;
    });
}

}  // namespace local
}  // namespace termb

// The exports, one per entry of the list: the parameters and the arguments
// handed on, by kind of call.
// clang-format off
#define TERMB_PARAMS_Int void
#define TERMB_PARAMS_IntArg int value
#define TERMB_PARAMS_Text char* buf, int size
#define TERMB_PARAMS_Buf char* buf
#define TERMB_PARAMS_Path const char* path
#define TERMB_ARGS_Int
#define TERMB_ARGS_IntArg , value
#define TERMB_ARGS_Text , termb::TextOut(buf, size)
#define TERMB_ARGS_Buf , termb::TextOut(buf, termb::local::kSamIdBytes)
#define TERMB_ARGS_Path , path
// clang-format on
#define TERMB_DEFINE_EXPORT(name, member, kind)                                              \
    int TERMB_API name(TERMB_PARAMS_##kind) {                                                \
        return termb::peer::Call(termb::Entry::name, &termb::local::name TERMB_ARGS_##kind); \
    }
TERMB_ENTRY_POINTS(TERMB_DEFINE_EXPORT)
#undef TERMB_DEFINE_EXPORT
