// Text as the getters hand it out: the host's encoding, cut to the buffer
// on a character boundary, never past its size; simSetText's raw bytes.
#include <cstring>

#include "fixtures.h"

namespace termb_test {
namespace {

using Text = TermbTest;

#ifdef _WIN32
// Both characters take two bytes here and three each in the UTF-8 branch, so half of this string
// is one whole character on either platform.
const std::string kZhangSan = "\xD5\xC5\xC8\xFD";  // code page 936
#else
const std::string kZhangSan = "\xE5\xBC\xA0\xE4\xB8\x89";  // UTF-8
#endif

TEST_F(Text, ChineseInTheHostsEncoding) {
    Open();
    ASSERT_EQ(1, t.Read_Content(2));
    EXPECT_EQ(kZhangSan, Termb::Text(t.getName));
}

TEST_F(Text, CutOnACharacterBoundaryAndTerminated) {
    Load(R"({"cards": [{"type": 1, "name": "A张三"}]})");
    Open();
    ASSERT_EQ(1, t.Read_Content(2));
    const std::string zhang = kZhangSan.substr(0, kZhangSan.size() / 2);
    const std::size_t w = zhang.size();  // bytes of one character
    // Each expected text is the longest run of whole characters that still leaves a byte for the
    // NUL. With three-byte characters, size 4 holds A, the NUL and only two bytes more, so the
    // answer is A; size 5 fits the first character too.
    struct Case {
        std::size_t size;
        std::string expected;
    } cases[] = {
        {1, ""},
        {2, "A"},
        {1 + w, "A"},  // no room for the NUL after the first character
        {2 + w, "A" + zhang},
        {1 + 2 * w, "A" + zhang},
        {2 + 2 * w, "A" + kZhangSan},
        {128, "A" + kZhangSan},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("size " + std::to_string(c.size));
        std::string buf(c.size + 8, '\x7F');
        EXPECT_EQ(1, t.getName(buf.data(), static_cast<int>(c.size)));
        EXPECT_EQ(c.expected, std::string(buf.c_str()));
        EXPECT_EQ(std::string(8, '\x7F'), buf.substr(c.size)) << "written past the size";
    }
    // Size 0 has no room even for the NUL, so the byte must stay as it was, yet the call still
    // returns 1.
    char untouched = '\x7F';
    EXPECT_EQ(1, t.getName(&untouched, 0));
    EXPECT_EQ('\x7F', untouched);
}

TEST_F(Text, SimSetTextPassesRawBytesWithoutNul) {
    Open();
    ASSERT_EQ(1, t.Read_Content(2));
    const std::string raw(128, 'x');
    ASSERT_EQ(0, t.simSetText("getName", raw.data(), 128));
    std::string buf(136, '\x7F');
    EXPECT_EQ(1, t.getName(buf.data(), 128));
    EXPECT_EQ(raw, buf.substr(0, 128)) << "no NUL";
    EXPECT_EQ(std::string(8, '\x7F'), buf.substr(128));
    // Refilled so that the x bytes of the call before can't pass for new ones: 64 are written, the
    // other 72 of the 136 keep the marker.
    std::fill(buf.begin(), buf.end(), '\x7F');
    t.getName(buf.data(), 64);
    EXPECT_EQ(std::string(64, 'x') + std::string(72, '\x7F'), buf) << "at most the buffer's size";

    ASSERT_EQ(0, t.simSetText("GetSAMID", "\xB0\xA1", 2));
    // GetSAMID takes no size; the marker surviving as third byte shows that no NUL follows the two
    // raw bytes.
    char sam[128];
    std::memset(sam, '\x7F', sizeof sam);
    EXPECT_EQ(1, t.GetSAMID(sam));
    EXPECT_EQ("\xB0\xA1\x7F", std::string(sam, 3));

    // The card read earlier still supplies the name, without another Read_Content.
    t.simClearOverride("getName");
    EXPECT_EQ(kZhangSan, Termb::Text(t.getName));
    EXPECT_EQ(-1, t.simSetText("getCardType", "1", 1)) << "no text entry point";
    EXPECT_EQ(-1, t.simSetText("noSuchEntry", "1", 1));
}

TEST_F(Text, SamIdNeedsThePort) {
    // Old text in the buffer shows that the refused call empties it.
    char sam[128] = "stale";
    EXPECT_EQ(0, t.GetSAMID(sam));
    EXPECT_STREQ("", sam);
    Open();
    EXPECT_EQ(1, t.GetSAMID(sam));
    EXPECT_STREQ(kDefaultSamId, sam);
    Load(R"({"samId": "05.01-20261223-0000002-9999999999"})");
    Open();
    EXPECT_EQ(1, t.GetSAMID(sam));
    EXPECT_STREQ("05.01-20261223-0000002-9999999999", sam);
}

}  // namespace
}  // namespace termb_test
