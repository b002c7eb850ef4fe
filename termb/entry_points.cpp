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
    explicit Call(Entry e, std::optional<int> arg = std::nullopt) : sim(Simulator::instance()), m_lock(sim.mutex) {
        int delay = sim.logCall(e, arg);
        if (delay > 0) {
            m_lock.unlock();
            std::this_thread::sleep_for(std::chrono::milliseconds(delay));
            m_lock.lock();
        }
        forced = sim.forcedResult(e);
        text = sim.forcedText(e);
    }

    Simulator& sim;
    std::optional<int> forced;
    std::optional<std::string> text;

private:
    std::unique_lock<std::mutex> m_lock;
};

// No exception crosses into the host.
template <class Body>
int guarded(Body body) noexcept {
    try {
        return body();
    } catch (...) {
        return -1;
    }
}

template <class Work>
int action(Entry e, std::optional<int> arg, Work work) {
    return guarded([&] {
        Call c(e, arg);
        return c.forced ? *c.forced : work(c.sim);
    });
}

// source(sim) gives the text and the natural result.
template <class Source>
int textEntry(Entry e, std::optional<int> arg, char* buf, int size, Source source) {
    return guarded([&] {
        Call c(e, arg);
        auto [text, result] = source(c.sim);
        if (c.text) {
            putRaw(*c.text, buf, size);
        } else {
            putText(text, buf, size);
        }
        return c.forced.value_or(result);
    });
}

int fieldText(Entry e, TextField f, char* buf, int size) {
    return textEntry(e, size, buf, size, [f](Simulator& s) {
        const Card* card = s.cardRead();
        return std::pair(card ? host::textFromUtf8(card->text(f)) : std::string(), card ? 1 : 0);
    });
}

int fieldNumber(Entry e, NumberField f) {
    return action(e, std::nullopt, [f](Simulator& s) {
        const Card* card = s.cardRead();
        return card ? card->number(f) : -1;
    });
}

int samText(Entry e, std::optional<int> arg, char* buf, int size) {
    return textEntry(e, arg, buf, size, [](Simulator& s) {
        bool open = s.readerAnswers();
        return std::pair(open ? host::textFromUtf8(s.samId()) : std::string(), open ? 1 : 0);
    });
}

int samCheck(Entry e) {
    return action(e, std::nullopt, [](Simulator& s) { return s.readerAnswers() ? 1 : 0; });
}

int unsupported(Entry e) {
    return action(e, std::nullopt, [](Simulator&) { return 0; });
}

int readCard(Entry e, std::optional<int> mode) {
    return action(e, mode, [](Simulator& s) { return s.read(); });
}

// The text's length, 0 when there is no data, -1 when it does not fit.
int base64Out(Entry e, char* buf, int size, std::vector<unsigned char> (*data)(const Card&)) {
    return action(e, size, [&](Simulator& s) {
        const Card* card = s.cardRead();
        std::vector<unsigned char> bytes = card ? data(*card) : std::vector<unsigned char>();
        if (bytes.empty()) {
            putText("", buf, size);
            return 0;
        }
        std::string text = base64(bytes);
        if (putText(text, buf, size)) return static_cast<int>(text.size());
        putText("", buf, size);
        return -1;
    });
}

// The port follows the result, forced or not: success opens it.
int portCall(Entry e, std::optional<int> arg, int (Simulator::*work)(std::optional<int>)) {
    return guarded([&] {
        Call c(e, arg);
        return (c.sim.*work)(c.forced);
    });
}

std::vector<unsigned char> bmpOf(const Card& c) { return c.photo ? photoBmp(*c.photo) : std::vector<unsigned char>(); }
std::vector<unsigned char> jpegOf(const Card& c) {
    return c.photo ? photoJpeg(*c.photo) : std::vector<unsigned char>();
}

}  // namespace
}  // namespace termb

using termb::Entry;
using termb::NumberField;
using termb::Simulator;
using termb::TextField;

int TERMB_API InitComm(int port) { return termb::portCall(Entry::InitComm, port, &Simulator::openPort); }
int TERMB_API InitCommExt(void) { return termb::portCall(Entry::InitCommExt, {}, &Simulator::openPort); }
int TERMB_API CloseComm(void) { return termb::portCall(Entry::CloseComm, {}, &Simulator::closePort); }

int TERMB_API Authenticate(void) {
    return termb::action(Entry::Authenticate, {}, [](Simulator& s) { return s.authenticate(); });
}
int TERMB_API Read_Content(int mode) { return termb::readCard(Entry::Read_Content, mode); }
int TERMB_API ReadContent(void) { return termb::readCard(Entry::ReadContent, {}); }

int TERMB_API GetSAMID(char* buf) { return termb::samText(Entry::GetSAMID, {}, buf, 128); }
int TERMB_API GetSAMIDEx(char* buf, int size) { return termb::samText(Entry::GetSAMIDEx, size, buf, size); }

int TERMB_API GetBmpPhoto(const char* path) {
    return termb::action(Entry::GetBmpPhoto, {},
                         [path](Simulator& s) { return path && *path && s.writePhotoTo(path) ? 1 : 0; });
}
int TERMB_API GetBmpPhotoExt(void) {
    return termb::action(Entry::GetBmpPhotoExt, {}, [](Simulator& s) { return s.writePhoto(); });
}

int TERMB_API Reset_SAM(void) { return termb::samCheck(Entry::Reset_SAM); }
int TERMB_API GetSAMStatus(void) { return termb::samCheck(Entry::GetSAMStatus); }
int TERMB_API GetCardInfo(void) { return termb::unsupported(Entry::GetCardInfo); }

int TERMB_API SetTempDir(const char* dir) {
    return termb::action(Entry::SetTempDir, {}, [dir](Simulator& s) { return dir && s.setTempDir(dir) ? 1 : 0; });
}
int TERMB_API GetTempDir(char* buf, int size) {
    return termb::textEntry(Entry::GetTempDir, size, buf, size, [&](Simulator& s) {
        bool ready = s.ensureTempDir();
        bool fits = static_cast<int>(s.tempDir().size()) < size;
        return std::pair(s.tempDir(), ready && fits ? 1 : 0);
    });
}

int TERMB_API SetPhotoJPGPathName(const char* path) {
    return termb::action(Entry::SetPhotoJPGPathName, {}, [path](Simulator& s) {
        s.setJpegPath(path ? path : "");
        return 1;
    });
}
int TERMB_API GetPhotoJPGPathName(char* buf, int size) {
    return termb::action(Entry::GetPhotoJPGPathName, size,
                         [&](Simulator& s) { return termb::putText(s.jpegPath(), buf, size) ? 1 : 0; });
}

int TERMB_API getName(char* buf, int size) { return termb::fieldText(Entry::getName, TextField::name, buf, size); }
int TERMB_API getSex(char* buf, int size) { return termb::fieldText(Entry::getSex, TextField::sex, buf, size); }
int TERMB_API getSexCode(void) { return termb::fieldNumber(Entry::getSexCode, NumberField::sexCode); }
int TERMB_API getNation(char* buf, int size) {
    return termb::fieldText(Entry::getNation, TextField::nation, buf, size);
}
int TERMB_API getNationCode(void) { return termb::fieldNumber(Entry::getNationCode, NumberField::nationCode); }
int TERMB_API getBirthdate(char* buf, int size) {
    return termb::fieldText(Entry::getBirthdate, TextField::birthdate, buf, size);
}
int TERMB_API getBirthYear(void) { return termb::fieldNumber(Entry::getBirthYear, NumberField::birthYear); }
int TERMB_API getBirthMon(void) { return termb::fieldNumber(Entry::getBirthMon, NumberField::birthMon); }
int TERMB_API getBirthDay(void) { return termb::fieldNumber(Entry::getBirthDay, NumberField::birthDay); }
int TERMB_API getAddress(char* buf, int size) {
    return termb::fieldText(Entry::getAddress, TextField::address, buf, size);
}
int TERMB_API getIDNum(char* buf, int size) { return termb::fieldText(Entry::getIDNum, TextField::idNum, buf, size); }
int TERMB_API getIssue(char* buf, int size) { return termb::fieldText(Entry::getIssue, TextField::issue, buf, size); }
int TERMB_API getEffectedDate(char* buf, int size) {
    return termb::fieldText(Entry::getEffectedDate, TextField::effectedDate, buf, size);
}
int TERMB_API getExpiredDate(char* buf, int size) {
    return termb::fieldText(Entry::getExpiredDate, TextField::expiredDate, buf, size);
}
int TERMB_API getEnName(char* buf, int size) {
    return termb::fieldText(Entry::getEnName, TextField::enName, buf, size);
}
int TERMB_API getCnName(char* buf, int size) {
    return termb::fieldText(Entry::getCnName, TextField::cnName, buf, size);
}
int TERMB_API getPassNum(char* buf, int size) {
    return termb::fieldText(Entry::getPassNum, TextField::passNum, buf, size);
}
int TERMB_API getVisaTimes(void) { return termb::fieldNumber(Entry::getVisaTimes, NumberField::visaTimes); }

int TERMB_API getBMPPhotoBase64(char* buf, int size) {
    return termb::base64Out(Entry::getBMPPhotoBase64, buf, size, termb::bmpOf);
}
int TERMB_API getJPGPhotoBase64(char* buf, int size) {
    return termb::base64Out(Entry::getJPGPhotoBase64, buf, size, termb::jpegOf);
}
int TERMB_API getFPDataBase64(char* buf, int size) {
    return termb::base64Out(Entry::getFPDataBase64, buf, size, termb::fingerprintData);
}

int TERMB_API DecodeIDBaseMsg(void) { return termb::unsupported(Entry::DecodeIDBaseMsg); }
int TERMB_API DecodeGCBaseMsg(void) { return termb::unsupported(Entry::DecodeGCBaseMsg); }

int TERMB_API getCardType(void) {
    return termb::action(Entry::getCardType, {}, [](Simulator& s) {
        const termb::Card* card = s.cardRead();
        return card ? card->type : -1;
    });
}
