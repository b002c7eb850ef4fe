// The instant SDK: every entry point of the reader SDK, each answering at
// once. A getter copies its field's fixed bytes and does nothing else (no
// lock, no call log, no files), so that a read through recogn on it shows
// recogn's own cost against the same calls made directly.
//
// The card is the bench's type 1 card: code page 936 texts on Windows,
// UTF-8 elsewhere, as a reader's SDK gives them there.
#include <cstring>
#include <string_view>

#include "termb_api.h"

#ifdef _WIN32
#define INSTANT_EXPORT extern "C" __declspec(dllexport)
#else
#define INSTANT_EXPORT extern "C" __attribute__((visibility("default")))
#endif

namespace {

enum class Entry {
#define INSTANT_ENTRY_ID(name, member, kind) name,
    TERMB_ENTRY_POINTS(INSTANT_ENTRY_ID)
#undef INSTANT_ENTRY_ID
};

// What an entry point answers: its result and, for a getter, its bytes.
struct Answer {
    int result;
    std::string_view text;  // with a NUL after it: a literal's
};

#ifdef _WIN32
constexpr std::string_view kName = "\xd5\xc5\xc8\xfd";
constexpr std::string_view kSex = "\xc4\xd0";
constexpr std::string_view kNation = "\xba\xba";
constexpr std::string_view kAddress =
    "\xca\xbe\xc0\xfd\xca\xa1\xd1\xf9\xb0\xe5\xca\xd0\xd0\xe9\xb9\xb9\xc2\xb7\x31\xba\xc5\xca\xbe\xc0\xfd\xd0\xa1"
    "\xc7\xf8\x33\xb6\xb0\x32\xb5\xa5\xd4\xaa\x35\x30\x31\xca\xd2";
constexpr std::string_view kIssue = "\xd1\xf9\xb0\xe5\xca\xd0\xb9\xab\xb0\xb2\xbe\xd6\xca\xbe\xc0\xfd\xb7\xd6\xbe\xd6";
#else
constexpr std::string_view kName = "张三";
constexpr std::string_view kSex = "男";
constexpr std::string_view kNation = "汉";
constexpr std::string_view kAddress = "示例省样板市虚构路1号示例小区3栋2单元501室";
constexpr std::string_view kIssue = "样板市公安局示例分局";
#endif

constexpr Answer AnswerOf(Entry e) {
    switch (e) {
        case Entry::InitComm:
        case Entry::InitCommExt:
        case Entry::CloseComm:
        case Entry::Authenticate:
        case Entry::Read_Content:
        case Entry::GetBmpPhotoExt:
        case Entry::getCardType: return {1, ""};
        case Entry::GetSAMID: return {1, "05.01-20261223-0000001-1234567890"};
        case Entry::getName: return {1, kName};
        case Entry::getSex: return {1, kSex};
        case Entry::getSexCode: return {1, ""};
        case Entry::getNation: return {1, kNation};
        case Entry::getNationCode: return {1, ""};
        case Entry::getBirthdate: return {1, "19900307"};
        case Entry::getBirthYear: return {1990, ""};
        case Entry::getBirthMon: return {3, ""};
        case Entry::getBirthDay: return {7, ""};
        case Entry::getAddress: return {1, kAddress};
        case Entry::getIDNum: return {1, "110105199003070025"};
        case Entry::getIssue: return {1, kIssue};
        case Entry::getEffectedDate: return {1, "20200101"};
        case Entry::getExpiredDate: return {1, "20400101"};
        default: return {0, ""};  // what the bench never asks for
    }
}

template <Entry e>
int Result() {
    return AnswerOf(e).result;
}

// The field's bytes and their NUL, cut to size.
template <Entry e>
int CopyText(char* buf, int size) {
    constexpr std::string_view text = AnswerOf(e).text;
    if (size > 0) {
        std::size_t n = text.size() + 1;
        std::memcpy(buf, text.data(), n < static_cast<std::size_t>(size) ? n : static_cast<std::size_t>(size));
    }
    return AnswerOf(e).result;
}

}  // namespace

// One definition per entry point of the list, by its kind of call.
#define INSTANT_Int(name) \
    int TERMB_CALL name(void) { return Result<Entry::name>(); }
#define INSTANT_IntArg(name) \
    int TERMB_CALL name(int) { return Result<Entry::name>(); }
#define INSTANT_Text(name) \
    int TERMB_CALL name(char* buf, int size) { return CopyText<Entry::name>(buf, size); }
#define INSTANT_Buf(name) \
    int TERMB_CALL name(char* buf) { return CopyText<Entry::name>(buf, 128); }
#define INSTANT_Path(name) \
    int TERMB_CALL name(const char*) { return Result<Entry::name>(); }
#define INSTANT_DEFINE(name, member, kind) INSTANT_EXPORT INSTANT_##kind(name)
TERMB_ENTRY_POINTS(INSTANT_DEFINE)
