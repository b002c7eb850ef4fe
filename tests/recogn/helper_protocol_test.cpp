// The messages between recogn and its SDK helper: what each side writes the
// other reads back whole, and every malformed message is refused.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "helper_protocol.h"

namespace {

using recogn_helper::Answer;
using recogn_helper::Call;

// Writes the number low byte first, as the messages do, without using the encoder under test.
// 0xFFFFFFFE gives FE FF FF FF, which is -2 as a signed result.
std::string Le32(std::uint32_t value) {
    std::string out;
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
    return out;
}

std::string Byte(Call call) { return std::string(1, static_cast<char>(call)); }

// Builds the valid Read answer that the round trip and the malformed cases share. Only some fields
// are set, so that untouched ones can be checked too, and strAddress is filled to the record's
// capacity.
Answer ReadAnswer() {
    Answer answer;
    answer.call = Call::Read;
    answer.result = 0;
    answer.readStarted = true;
    answer.card.nCardType = 3;
    EXPECT_TRUE(answer.card.strName.Assign("\xE5\xBC\xA0\xE4\xB8\x89"));
    EXPECT_TRUE(answer.card.strAddress.Assign(std::string(CardText::kCapacity, 'a')));
    EXPECT_TRUE(answer.card.strPassNum.Assign("H12345678"));
    answer.card.nBirthYear = 1990;
    answer.card.nVisaTimes = 2;
    return answer;
}

TEST(HelperProtocol, RequestsComeBackAsSent) {
    for (Call call :
         {Call::Init, Call::Deinit, Call::Read, Call::Photo, Call::FingerprintSize, Call::FingerprintCopy}) {
        const std::string request = recogn_helper::EncodeRequest(call);
        EXPECT_LE(request.size(), recogn_helper::kMaxRequestBytes);
        EXPECT_EQ(recogn_helper::DecodeRequest(request), call);
    }
}

TEST(HelperProtocol, MalformedRequestsAreRefused) {
    const std::string init = recogn_helper::EncodeRequest(Call::Init);
    // Init carries its protocol version in four bytes after the call, so cutting it to 3 leaves
    // the call and half the version. Call 0 is built with a count because a literal would end at
    // its NUL and repeat the empty case.
    const struct {
        const char* what;
        std::string payload;
    } cases[] = {
        {"empty", ""},
        {"unknown call 0", std::string(1, '\0')},
        {"unknown call 7", "\x07"},
        {"bytes after the call", Byte(Call::Read) + "x"},
        {"init without its version", Byte(Call::Init)},
        {"init of another version", Byte(Call::Init) + Le32(recogn_helper::kProtocolVersion + 1)},
        {"init cut in its version", init.substr(0, 3)},
        {"init with bytes after", init + std::string(1, '\0')},
    };
    for (const auto& c : cases) EXPECT_FALSE(recogn_helper::DecodeRequest(c.payload)) << c.what;
}

TEST(HelperProtocol, ReadAnswerBringsTheWholeRecord) {
    const Answer sent = ReadAnswer();
    Answer got;
    ASSERT_TRUE(recogn_helper::DecodeAnswer(recogn_helper::EncodeAnswer(sent), Call::Read, got));
    EXPECT_EQ(got.result, 0);
    EXPECT_TRUE(got.readStarted);
    EXPECT_EQ(got.card.nCardType, 3);
    EXPECT_EQ(got.card.strName.view(), sent.card.strName.view());
    EXPECT_EQ(got.card.strAddress.view(), sent.card.strAddress.view());
    EXPECT_EQ(got.card.strPassNum.view(), "H12345678");
    // ReadAnswer does not assign this one: an unset text comes back empty, and an unset number
    // such as nSexCode as -1, not 0.
    EXPECT_TRUE(got.card.strIDNum.empty());
    EXPECT_EQ(got.card.nBirthYear, 1990);
    EXPECT_EQ(got.card.nVisaTimes, 2);
    EXPECT_EQ(got.card.nSexCode, -1);
}

TEST(HelperProtocol, PhotoAndFingerprintAnswers) {
    Answer photo;
    photo.call = Call::Photo;
    photo.result = 0;
    photo.path = "C:\\temp dir\\zp.bmp";
    Answer got;
    ASSERT_TRUE(recogn_helper::DecodeAnswer(recogn_helper::EncodeAnswer(photo), Call::Photo, got));
    EXPECT_EQ(got.path, photo.path);

    Answer fingerprint;
    fingerprint.call = Call::FingerprintCopy;
    // A leading NUL and a byte above 0x7F must survive, so the bytes travel by count and not as
    // text. result has to equal that count, or the message is refused.
    fingerprint.bytes = std::string("\0\x01\xFF", 3);
    fingerprint.result = 3;
    Answer gotBytes;
    ASSERT_TRUE(recogn_helper::DecodeAnswer(recogn_helper::EncodeAnswer(fingerprint), Call::FingerprintCopy, gotBytes));
    EXPECT_EQ(gotBytes.bytes, fingerprint.bytes);

    Answer none;
    none.call = Call::FingerprintSize;
    none.result = -1;
    Answer gotNone;
    ASSERT_TRUE(recogn_helper::DecodeAnswer(recogn_helper::EncodeAnswer(none), Call::FingerprintSize, gotNone));
    EXPECT_EQ(gotNone.result, -1);
}

// The text of the record's first field (the SAM id) starts after the call,
// the result, the read flag and the card type.
constexpr std::size_t kFirstText = 1 + 4 + 1 + 4;

TEST(HelperProtocol, MalformedAnswersAreRefused) {
    // Each text is a two-byte length, low byte first, then its bytes. ReadAnswer leaves the first
    // text empty, so bytes 10 and 11 are a zero length that can be overwritten without moving the
    // rest.
    const std::string read = recogn_helper::EncodeAnswer(ReadAnswer());
    std::string textWithNul = read;
    // The length becomes 1 and the insert supplies that one byte, so the NUL itself is all that is
    // wrong.
    textWithNul.replace(kFirstText, 2, std::string("\x01\x00", 2));
    textWithNul.insert(kFirstText + 2, std::string(1, '\0'));
    std::string textTooLong = read;
    // FF 7F claims 32767 bytes, more than the message has left.
    textTooLong.replace(kFirstText, 2, std::string("\xFF\x7F", 2));
    const std::string longText(recogn_helper::kMaxTextBytes + 1, 'x');
    // 81 01 is 0x0181 = 385, which fits longText only while kMaxTextBytes is 384. A change of that
    // limit needs new length bytes here.
    std::string textOverRecord = read.substr(0, kFirstText) + "\x81\x01" + longText + read.substr(kFirstText + 2);

    const std::string ok = Le32(0);
    // In a Read answer the result lies in bytes 1 to 4 and the flag in byte 5, hence the cuts at 5
    // and 6. The path length 01 10 is 4097 and matches the bytes sent, so the limit is what
    // refuses it. The fingerprint of 1000 bytes agrees with its own count, so the decoder has to
    // compare it with what is left.
    const struct {
        const char* what;
        Call asked;
        std::string payload;
    } cases[] = {
        {"empty", Call::Read, ""},
        {"an answer to another call", Call::Photo, read},
        {"read cut short", Call::Read, read.substr(0, read.size() - 1)},
        {"read with a byte more", Call::Read, read + "x"},
        {"read result 1", Call::Read, Byte(Call::Read) + Le32(1) + read.substr(5)},
        {"read flag 2", Call::Read, read.substr(0, 5) + "\x02" + read.substr(6)},
        {"text with a NUL inside", Call::Read, textWithNul},
        {"text longer than the message", Call::Read, textTooLong},
        {"text longer than the record", Call::Read, textOverRecord},
        {"init result -2", Call::Init, Byte(Call::Init) + Le32(0xFFFFFFFE)},
        {"init result cut", Call::Init, Byte(Call::Init) + "\0\0"},
        {"photo without its path", Call::Photo, Byte(Call::Photo) + ok},
        {"photo with an empty path", Call::Photo, Byte(Call::Photo) + ok + std::string(2, '\0')},
        {"photo path with a NUL", Call::Photo, Byte(Call::Photo) + ok + std::string("\x02\x00\x61\x00", 4)},
        {"photo path over the limit", Call::Photo, Byte(Call::Photo) + ok + "\x01\x10" + std::string(4097, 'p')},
        {"no photo, yet a path", Call::Photo, Byte(Call::Photo) + Le32(0xFFFFFFFF) + std::string("\x01\x00p", 3)},
        {"fingerprint size -2", Call::FingerprintSize, Byte(Call::FingerprintSize) + Le32(0xFFFFFFFE)},
        {"fingerprint size over the limit", Call::FingerprintSize,
         Byte(Call::FingerprintSize) + Le32(recogn_helper::kMaxFingerprintBytes + 1)},
        {"fingerprint count and bytes differ", Call::FingerprintCopy,
         Byte(Call::FingerprintCopy) + Le32(3) + Le32(2) + "ab"},
        {"fingerprint bytes announced, not there", Call::FingerprintCopy,
         Byte(Call::FingerprintCopy) + Le32(1000) + Le32(1000) + "ab"},
        {"fingerprint bytes after none", Call::FingerprintCopy,
         Byte(Call::FingerprintCopy) + Le32(0xFFFFFFFF) + Le32(0)},
    };
    for (const auto& c : cases) {
        // Only the refusal is checked, not what a refused message leaves in answer.
        Answer answer;
        EXPECT_FALSE(recogn_helper::DecodeAnswer(c.payload, c.asked, answer)) << c.what;
    }
}

}  // namespace
