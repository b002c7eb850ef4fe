// Reading a card: the getters of each card type, FP.DAT, zp.bmp and their
// base64 forms, and the temporary folder they go to.
#include <cstring>
#include <filesystem>
#include <optional>
#include <vector>

#include "fixtures.h"
#include "stage.h"

namespace termb_test {
namespace {

using std::filesystem::exists;

// A file's bytes; nothing when it cannot be opened.
std::optional<std::vector<unsigned char>> ReadBytes(const std::string& path) {
    // Two missing files give two empty optionals, and those compare equal. A test that compares
    // two ReadBytes results therefore asserts first that the earlier one holds bytes.
    std::optional<std::string> bytes = support::TryReadFile(path);
    if (!bytes) return std::nullopt;
    return std::vector<unsigned char>(bytes->begin(), bytes->end());
}

using Read = TermbTest;

// The getters are function pointers held as data members of Termb, so getter points to a data
// member: t.*getter yields the plain function that Termb::Text can call.
struct Field {
    TermbTextFn Termb::*getter;
    const char* name;
};

// The order is fixed by ExpectedCard::texts, which is matched by index. The ID number has to stay
// at index 5, where GettersDescribeTheCardReadLast picks it out for ValidIdNumber.
const Field kFields[] = {
    {&Termb::getName, "name"},
    {&Termb::getSex, "sex"},
    {&Termb::getNation, "nation"},
    {&Termb::getBirthdate, "birthdate"},
    {&Termb::getAddress, "address"},
    {&Termb::getIDNum, "idNum"},
    {&Termb::getIssue, "issue"},
    {&Termb::getEffectedDate, "effectedDate"},
    {&Termb::getExpiredDate, "expiredDate"},
    {&Termb::getEnName, "enName"},
    {&Termb::getCnName, "cnName"},
    {&Termb::getPassNum, "passNum"},
};

struct ExpectedCard {
    int index;
    int type;
    std::vector<const char*> texts;  // in kFields order (UTF-8)
    // sexCode, nationCode, birthYear, birthMon, birthDay, visaTimes
    std::vector<int> numbers;
};

// Keeps the order of ExpectedCard::numbers. A value the card lacks comes back as -1, so card 0
// ends in -1 for its visa count while card 2 ends in 2.
std::vector<int> Numbers(Termb& t) {
    return {t.getSexCode(), t.getNationCode(), t.getBirthYear(), t.getBirthMon(), t.getBirthDay(), t.getVisaTimes()};
}

TEST_F(Read, GettersDescribeTheCardReadLast) {
    const ExpectedCard cards[] = {
        {0,
         1,
         {"张三", "男", "汉", "19900307", "示例省样板市虚构路1号", "110105199003070025", "样板市公安局", "20200101",
          "长期", "", "", ""},
         {1, 1, 1990, 3, 7, -1}},
        {1,
         2,
         {"SAMPLE ALEX", "女", "虚构国", "19951130", "", "910000199511300044", "示例移民管理局", "20210601", "20310601",
          "SAMPLE ALEX", "示例", ""},
         {2, -1, 1995, 11, 30, -1}},
        {2,
         3,
         {"李四", "男", "", "19850612", "样板特区示例街2号", "810000198506120032", "样板市公安局", "20190701",
          "20240701", "", "", "H99999999"},
         {1, -1, 1985, 6, 12, 2}},
    };
    Open();
    for (const ExpectedCard& card : cards) {
        SCOPED_TRACE("card " + std::to_string(card.index));
        ASSERT_EQ(0, t.simPlaceCard(card.index));
        ASSERT_EQ(1, t.Read_Content(2));
        EXPECT_EQ(card.type, t.getCardType());
        // texts is indexed without a length check, so each card needs one entry per row of
        // kFields, with "" for a text it does not carry. The served bytes go through
        // Utf8FromServed first because the expected texts are UTF-8.
        for (std::size_t i = 0; i < std::size(kFields); ++i) {
            EXPECT_EQ(card.texts[i], Utf8FromServed(Termb::Text(t.*kFields[i].getter))) << kFields[i].name;
        }
        EXPECT_EQ(card.numbers, Numbers(t));
        EXPECT_TRUE(ValidIdNumber(card.texts[5]));
    }
}

TEST_F(Read, NothingReadWithoutACard) {
    Open();
    // Filled beforehand so that the empty string below proves the getter wrote to the buffer even
    // though it returned 0.
    char buf[16] = "stale";
    EXPECT_EQ(0, t.getName(buf, sizeof buf)) << "no card read yet";
    EXPECT_STREQ("", buf);
    EXPECT_EQ(-1, t.getCardType());
    EXPECT_EQ(0, t.GetBmpPhotoExt());

    // A good read comes first, so that the failed one after it has a card to forget. Without it
    // the checks below would only repeat the state before any read.
    ASSERT_EQ(1, t.Read_Content(2));
    ASSERT_EQ(0, t.simPlaceCard(-1));
    EXPECT_EQ(0, t.Read_Content(2));
    EXPECT_EQ("", Termb::Text(t.getName)) << "a failed read forgets the card";
    EXPECT_EQ(std::vector<int>(6, -1), Numbers(t));
    EXPECT_EQ(-1, t.getCardType());
    EXPECT_EQ(0, t.GetBmpPhotoExt());
}

TEST_F(Read, FingerprintFileFollowsTheCard) {
    Open();
    const std::string fp = t.TempDir() + "FP.DAT";
    ASSERT_EQ(1, t.Read_Content(2));
    auto first = ReadBytes(fp);
    ASSERT_TRUE(first);
    EXPECT_EQ(1024u, first->size());
    ASSERT_EQ(1, t.Read_Content(2));
    EXPECT_EQ(first, ReadBytes(fp)) << "the same card gives the same data";

    ASSERT_EQ(0, t.simPlaceCard(2));
    ASSERT_EQ(1, t.Read_Content(2));
    auto other = ReadBytes(fp);
    ASSERT_TRUE(other);
    EXPECT_EQ(512u, other->size());
    // Only the first 512 bytes of the longer file are compared. Whole files of 1024 and 512 bytes
    // would differ by length alone and say nothing about their content.
    EXPECT_NE(std::vector<unsigned char>(first->begin(), first->begin() + 512), *other);

    ASSERT_EQ(0, t.simPlaceCard(1));
    ASSERT_EQ(1, t.Read_Content(2));
    EXPECT_FALSE(exists(fp)) << "card 1 has no fingerprint";
}

// The opposite of the default that the tests around it check, where reading a card without a
// fingerprint or photo removes the earlier file.
TEST_F(Read, LeavesOldFilesKeepsTheEarlierCardsFiles) {
    // As a real SDK may: card 1 has no fingerprint, card 2 no photo, and
    // each finds the file of the card read before it.
    Load(ThreeCards("0, \"leavesOldFiles\": true"));
    Open();
    const std::string fp = t.TempDir() + "FP.DAT";
    const std::string zp = t.TempDir() + "zp.bmp";
    ASSERT_EQ(1, t.Read_Content(2));
    ASSERT_EQ(1, t.GetBmpPhotoExt());
    const auto fingerprint = ReadBytes(fp);
    const auto photo = ReadBytes(zp);
    // Both files must be there before they serve as references: an empty optional would equal the
    // result for a file that is still missing, and the later checks would pass with nothing on
    // disk.
    ASSERT_TRUE(fingerprint && photo);
    ASSERT_EQ(0, t.simPlaceCard(1));
    ASSERT_EQ(1, t.Read_Content(2));
    EXPECT_EQ(fingerprint, ReadBytes(fp));
    ASSERT_EQ(0, t.simPlaceCard(2));
    ASSERT_EQ(1, t.Read_Content(2));
    // With old files left in place, the 0 returned here is the sign that card 2 has no photo. The
    // existence of zp.bmp no longer tells, since it still holds the picture of card 0.
    EXPECT_EQ(0, t.GetBmpPhotoExt());
    EXPECT_EQ(photo, ReadBytes(zp));
    EXPECT_EQ(512u, ReadBytes(fp)->size()) << "a card's own file is still written";
}

struct Bmp {
    std::uint32_t fileSize, offset, width, height, planes, bits, compression;
};

// Reads a little-endian number of up to four bytes, starting from its last and highest byte. The
// bytes 36 00 00 00 (hex) give 0, 0, 0 and then 0x36, which is 54. The range is not checked, so
// the caller makes sure that at + bytes lies within b.
std::uint32_t Le(const std::vector<unsigned char>& b, std::size_t at, int bytes) {
    std::uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = v << 8 | b[at + static_cast<std::size_t>(i)];
    return v;
}

TEST_F(Read, PhotoIsA102By126TrueColourBmp) {
    Open();
    const std::string zp = t.TempDir() + "zp.bmp";
    ASSERT_EQ(1, t.Read_Content(2));
    ASSERT_EQ(1, t.GetBmpPhotoExt());
    auto bmp = ReadBytes(zp);
    ASSERT_TRUE(bmp);
    // The file header takes 14 bytes and the info header 40. This has to be an ASSERT, because the
    // lines below index into those 54 bytes.
    ASSERT_GE(bmp->size(), 54u);
    EXPECT_EQ('B', (*bmp)[0]);
    EXPECT_EQ('M', (*bmp)[1]);
    const std::uint32_t stride = 308;  // 102 * 3 padded to 4
    // 308 * 126 is 38808 bytes of pixels, 38862 with the headers. The header's own size field must
    // agree with this.
    EXPECT_EQ(54 + stride * 126, bmp->size());
    EXPECT_EQ(bmp->size(), Le(*bmp, 2, 4));
    EXPECT_EQ(54u, Le(*bmp, 10, 4));
    EXPECT_EQ(40u, Le(*bmp, 14, 4));
    EXPECT_EQ(102u, Le(*bmp, 18, 4));
    EXPECT_EQ(126u, Le(*bmp, 22, 4)) << "positive: bottom-up rows";
    EXPECT_EQ(1u, Le(*bmp, 26, 2));
    EXPECT_EQ(24u, Le(*bmp, 28, 2));
    EXPECT_EQ(0u, Le(*bmp, 30, 4));
    // A row's 102 pixels end at byte 305, so bytes 306 and 307 are its padding. The OR of the two
    // is 0 only when both are.
    for (std::size_t row = 0; row < 126; ++row) {
        EXPECT_EQ(0, (*bmp)[54 + row * stride + 306] | (*bmp)[54 + row * stride + 307]);
    }

    ASSERT_EQ(0, t.simPlaceCard(1));
    ASSERT_EQ(1, t.Read_Content(2));
    // Read_Content removes the old photo, but a new one appears only with GetBmpPhotoExt, so
    // between the two calls there is no zp.bmp.
    EXPECT_FALSE(exists(zp)) << "a new read removes the last card's photo";
    ASSERT_EQ(1, t.GetBmpPhotoExt());
    auto blue = ReadBytes(zp);
    ASSERT_TRUE(blue);
    EXPECT_NE(*bmp, *blue);
    // Bottom-up: the file's last row is the picture's top, all background.
    const std::size_t top = 54 + 125 * stride;
    EXPECT_EQ(0xCC, (*blue)[top]);  // blue, green, red
    EXPECT_EQ(0x66, (*blue)[top + 1]);
    EXPECT_EQ(0x33, (*blue)[top + 2]);
    ASSERT_EQ(1, t.GetBmpPhotoExt());
    EXPECT_EQ(blue, ReadBytes(zp)) << "the same card draws the same photo";

    ASSERT_EQ(0, t.simPlaceCard(2));
    ASSERT_EQ(1, t.Read_Content(2));
    EXPECT_EQ(0, t.GetBmpPhotoExt()) << "card 2 holds no photo";
    EXPECT_FALSE(exists(zp));
}

// Gathers six bits per character in acc and gives out a byte as soon as eight are there. For "TW",
// 19 and 22 make 1238 in twelve bits; shifted right by 4 that is 77, 'M', and four bits wait for
// the next character. Bits already used stay in acc and do no harm: the cast keeps the low eight,
// and the unsigned shift drops the rest. Decoding ends at '=' or at a character that is no digit.
std::vector<unsigned char> FromBase64(const std::string& text) {
    std::vector<unsigned char> out;
    std::uint32_t acc = 0;
    int bits = 0;
    for (char c : text) {
        const char* digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        const char* at = std::strchr(digits, c);
        if (c == '=' || !at) break;
        acc = acc << 6 | static_cast<std::uint32_t>(at - digits);
        if ((bits += 6) >= 8) out.push_back(static_cast<unsigned char>(acc >> (bits -= 8)));
    }
    return out;
}

TEST_F(Read, Base64FormsMatchTheFiles) {
    Open();
    ASSERT_EQ(1, t.Read_Content(2));
    ASSERT_EQ(1, t.GetBmpPhotoExt());
    // Large enough for the longest text here: the photo's 38862 bytes become 51816 base64
    // characters.
    std::string buf(80000, '\0');
    const int size = static_cast<int>(buf.size());

    int n = t.getBMPPhotoBase64(buf.data(), size);
    ASSERT_GT(n, 0);
    // The buffer is longer than the text, so it is cut to the returned length before decoding.
    EXPECT_EQ(ReadBytes(t.TempDir() + "zp.bmp"), FromBase64(buf.substr(0, n)));
    n = t.getFPDataBase64(buf.data(), size);
    ASSERT_GT(n, 0);
    EXPECT_EQ(ReadBytes(t.TempDir() + "FP.DAT"), FromBase64(buf.substr(0, n)));
    n = t.getJPGPhotoBase64(buf.data(), size);
    ASSERT_GT(n, 0);
    // No JPEG file is written to compare with, so only the marker that opens a JPEG stream, FF D8,
    // is checked.
    auto jpeg = FromBase64(buf.substr(0, n));
    ASSERT_GE(jpeg.size(), 4u);
    EXPECT_EQ(0xFF, jpeg[0]);
    EXPECT_EQ(0xD8, jpeg[1]);

    // A buffer that is too small gives -1, while data the card does not have gives 0, as the last
    // check shows. A caller can tell the two apart.
    EXPECT_EQ(-1, t.getBMPPhotoBase64(buf.data(), 100)) << "too small a buffer";
    ASSERT_EQ(0, t.simPlaceCard(1));
    ASSERT_EQ(1, t.Read_Content(2));
    EXPECT_EQ(0, t.getFPDataBase64(buf.data(), size)) << "card 1 has no fingerprint";
}

TEST_F(Read, TemporaryFolderEndsWithSeparatorAndCanMove) {
    // BinDir ends with the platform's separator, so the same checks hold for a slash and a
    // backslash.
    const char sep = BinDir().back();
    const std::string dir = t.TempDir();
    ASSERT_FALSE(dir.empty());
    EXPECT_EQ(sep, dir.back());
    EXPECT_NE(std::string::npos, dir.find("termb-sim-"));
    EXPECT_TRUE(exists(dir));

    support::TempDir scratch;
    Load(R"({"cards": [{"type": 1}], "tempDir": )" + JsonString(scratch.path()) + "}");
    EXPECT_EQ(scratch.path() + sep, t.TempDir()) << "the separator is added";
    Open();
    ASSERT_EQ(1, t.Read_Content(2));
    EXPECT_TRUE(exists(scratch.File("FP.DAT")));

    support::TempDir other;
    const std::string moved = other.File("sub");
    // Nothing in the test creates the folder "sub". The photo found in it below shows that the
    // library makes a folder it is pointed to.
    ASSERT_EQ(1, t.SetTempDir(moved.c_str()));
    EXPECT_EQ(moved + sep, t.TempDir());
    ASSERT_EQ(1, t.Read_Content(2));
    ASSERT_EQ(1, t.GetBmpPhotoExt());
    EXPECT_TRUE(exists(other.File("sub") + sep + "zp.bmp"));

    // Room for seven characters and the terminator. The start of the path is still copied, so the
    // return value of 0 is what warns the caller.
    char small[8];
    EXPECT_EQ(0, t.GetTempDir(small, sizeof small)) << "a cut path is no path";
    EXPECT_EQ(moved.substr(0, 7), small);
}

}  // namespace
}  // namespace termb_test
