// The SDK entry points, each with the kind of call that termb.h declares it
// with (a mismatch does not compile). Each call is logged, then waits its
// delay with the simulator unlocked, then does its work under the lock. A
// forced result (simSetResult) replaces the work of the plain entry points;
// the text entry points still write their text and only return the forced
// int.
#include <chrono>
#include <thread>

#include "card_data.h"
#include "host.h"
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
int TextEntry(Entry e, std::optional<int> arg, char* buf, int size, Source source) {
    return Guarded([&] {
        Call c(e, arg);
        auto [text, result] = source(c.sim);
        if (c.text) {
            PutRaw(*c.text, buf, size);
        } else {
            PutText(text, buf, size);
        }
        return c.forced.value_or(result);
    });
}

int FieldText(Entry e, TextField f, char* buf, int size) {
    return TextEntry(e, size, buf, size, [f](Simulator& s) {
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

int SamText(Entry e, std::optional<int> arg, char* buf, int size) {
    return TextEntry(e, arg, buf, size, [](Simulator& s) {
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
int Base64Out(Entry e, char* buf, int size, std::vector<unsigned char> (*data)(const Card&)) {
    return Action(e, size, [&](Simulator& s) {
        const Card* card = s.CardRead();
        std::vector<unsigned char> bytes = card ? data(*card) : std::vector<unsigned char>();
        if (bytes.empty()) {
            PutText("", buf, size);
            return 0;
        }
        std::string text = Base64(bytes);
        if (PutText(text, buf, size)) return static_cast<int>(text.size());
        PutText("", buf, size);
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
}  // namespace termb

using termb::Entry;
using termb::NumberField;
using termb::Simulator;
using termb::TextField;

int TERMB_API InitComm(int port) { return termb::PortCall(Entry::InitComm, port, &Simulator::OpenPort); }
int TERMB_API InitCommExt(void) { return termb::PortCall(Entry::InitCommExt, {}, &Simulator::OpenPort); }
int TERMB_API CloseComm(void) { return termb::PortCall(Entry::CloseComm, {}, &Simulator::ClosePort); }

int TERMB_API Authenticate(void) {
    return termb::Action(Entry::Authenticate, {}, [](Simulator& s) { return s.Authenticate(); });
}
int TERMB_API Read_Content(int mode) { return termb::ReadCard(Entry::Read_Content, mode); }
int TERMB_API ReadContent(void) { return termb::ReadCard(Entry::ReadContent, {}); }

int TERMB_API GetSAMID(char* buf) { return termb::SamText(Entry::GetSAMID, {}, buf, 128); }
int TERMB_API GetSAMIDEx(char* buf, int size) { return termb::SamText(Entry::GetSAMIDEx, size, buf, size); }

int TERMB_API GetBmpPhoto(const char* path) {
    return termb::Action(Entry::GetBmpPhoto, {},
                         [path](Simulator& s) { return path && *path && s.WritePhotoTo(path) ? 1 : 0; });
}
int TERMB_API GetBmpPhotoExt(void) {
    return termb::Action(Entry::GetBmpPhotoExt, {}, [](Simulator& s) { return s.WritePhoto(); });
}

int TERMB_API Reset_SAM(void) { return termb::SamCheck(Entry::Reset_SAM); }
int TERMB_API GetSAMStatus(void) { return termb::SamCheck(Entry::GetSAMStatus); }
int TERMB_API GetCardInfo(void) { return termb::Unsupported(Entry::GetCardInfo); }

int TERMB_API SetTempDir(const char* dir) {
    return termb::Action(Entry::SetTempDir, {}, [dir](Simulator& s) { return dir && s.SetTempDir(dir) ? 1 : 0; });
}
int TERMB_API GetTempDir(char* buf, int size) {
    return termb::TextEntry(Entry::GetTempDir, size, buf, size, [&](Simulator& s) {
        bool ready = s.EnsureTempDir();
        bool fits = static_cast<int>(s.TempDir().size()) < size;
        return std::pair(s.TempDir(), ready && fits ? 1 : 0);
    });
}

int TERMB_API SetPhotoJPGPathName(const char* path) {
    return termb::Action(Entry::SetPhotoJPGPathName, {}, [path](Simulator& s) {
        s.SetJpegPath(path ? path : "");
        return 1;
    });
}
int TERMB_API GetPhotoJPGPathName(char* buf, int size) {
    return termb::Action(Entry::GetPhotoJPGPathName, size,
                         [&](Simulator& s) { return termb::PutText(s.JpegPath(), buf, size) ? 1 : 0; });
}

int TERMB_API getName(char* buf, int size) { return termb::FieldText(Entry::getName, TextField::name, buf, size); }
int TERMB_API getSex(char* buf, int size) { return termb::FieldText(Entry::getSex, TextField::sex, buf, size); }
int TERMB_API getSexCode(void) { return termb::FieldNumber(Entry::getSexCode, NumberField::sexCode); }
int TERMB_API getNation(char* buf, int size) {
    return termb::FieldText(Entry::getNation, TextField::nation, buf, size);
}
int TERMB_API getNationCode(void) { return termb::FieldNumber(Entry::getNationCode, NumberField::nationCode); }
int TERMB_API getBirthdate(char* buf, int size) {
    return termb::FieldText(Entry::getBirthdate, TextField::birthdate, buf, size);
}
int TERMB_API getBirthYear(void) { return termb::FieldNumber(Entry::getBirthYear, NumberField::birthYear); }
int TERMB_API getBirthMon(void) { return termb::FieldNumber(Entry::getBirthMon, NumberField::birthMon); }
int TERMB_API getBirthDay(void) { return termb::FieldNumber(Entry::getBirthDay, NumberField::birthDay); }
int TERMB_API getAddress(char* buf, int size) {
    return termb::FieldText(Entry::getAddress, TextField::address, buf, size);
}
int TERMB_API getIDNum(char* buf, int size) { return termb::FieldText(Entry::getIDNum, TextField::idNum, buf, size); }
int TERMB_API getIssue(char* buf, int size) { return termb::FieldText(Entry::getIssue, TextField::issue, buf, size); }
int TERMB_API getEffectedDate(char* buf, int size) {
    return termb::FieldText(Entry::getEffectedDate, TextField::effectedDate, buf, size);
}
int TERMB_API getExpiredDate(char* buf, int size) {
    return termb::FieldText(Entry::getExpiredDate, TextField::expiredDate, buf, size);
}
int TERMB_API getEnName(char* buf, int size) {
    return termb::FieldText(Entry::getEnName, TextField::enName, buf, size);
}
int TERMB_API getCnName(char* buf, int size) {
    return termb::FieldText(Entry::getCnName, TextField::cnName, buf, size);
}
int TERMB_API getPassNum(char* buf, int size) {
    return termb::FieldText(Entry::getPassNum, TextField::passNum, buf, size);
}
int TERMB_API getVisaTimes(void) { return termb::FieldNumber(Entry::getVisaTimes, NumberField::visaTimes); }

int TERMB_API getBMPPhotoBase64(char* buf, int size) {
    return termb::Base64Out(Entry::getBMPPhotoBase64, buf, size, termb::BmpOf);
}
int TERMB_API getJPGPhotoBase64(char* buf, int size) {
    return termb::Base64Out(Entry::getJPGPhotoBase64, buf, size, termb::JpegOf);
}
int TERMB_API getFPDataBase64(char* buf, int size) {
    return termb::Base64Out(Entry::getFPDataBase64, buf, size, termb::FingerprintData);
}

int TERMB_API DecodeIDBaseMsg(void) { return termb::Unsupported(Entry::DecodeIDBaseMsg); }
int TERMB_API DecodeGCBaseMsg(void) { return termb::Unsupported(Entry::DecodeGCBaseMsg); }

int TERMB_API getCardType(void) {
    return termb::Action(Entry::getCardType, {}, [](Simulator& s) {
        const termb::Card* card = s.CardRead();
        return card ? card->type : -1;
    });
}
