/*
 * Works out what the tool should show, without running the tool. SdkFilesFor drives the simulated
 * SDK inside the test process: it loads the scenario, opens the port, reads the card and picks up
 * the two files the SDK wrote. ExpectedFieldsOf takes the 18 values from the scenario's JSON
 * alone, and ParseBmp reduces a BMP file to its size and pixel rows, so that two files can be
 * compared whose headers differ.
 */
#include "sdk_reference.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

#include "host_lib.h"
#include "platform_util.h"
#include "termb_api.h"
#include "stage.h"

namespace tool_test {

SdkFiles SdkFilesFor(const std::string& scenarioJson) {
    SdkFiles files;
    support::Library sdk(support::BinFile(support::LibraryFileName("termb")));
    support::SimApi sim(sdk);
    // The failure is recorded and both texts come back empty, so a caller has to check for that
    // before comparing.
    if (!sdk.ok() || !sim.complete()) {
        ADD_FAILURE() << "the simulated SDK cannot be loaded";
        return files;
    }
    EXPECT_EQ(sim.LoadScenario(scenarioJson.c_str()), 0);
    auto open = sdk.Get<TermbIntFn>("InitCommExt");
    auto read = sdk.Get<TermbIntArgFn>("Read_Content");
    auto photo = sdk.Get<TermbIntFn>("GetBmpPhotoExt");
    auto close = sdk.Get<TermbIntFn>("CloseComm");
    EXPECT_EQ(open(), 1);
    EXPECT_EQ(read(2), 1);
    photo();
    std::string dir = sim.TempDir();
    // Read before CloseComm, so that nothing depends on what closing does to the files.
    files.photoBmp = support::ReadFile(dir + "zp.bmp");
    files.fingerprint = support::ReadFile(dir + "FP.DAT");
    close();
    return files;
}

namespace {

// A missing key and an empty text both count as no value; a value that is not text makes get
// throw.
std::optional<std::string> Text(const nlohmann::json& card, const char* key) {
    auto it = card.find(key);
    if (it == card.end() || it->get<std::string>().empty()) return std::nullopt;
    return it->get<std::string>();
}

// Numbers are given as decimal text, "-1" when the card has none: the tool
// shows that as no value.
std::optional<std::string> Number(const nlohmann::json& card, const char* key) {
    int value = card.value(key, -1);
    if (value == -1) return std::nullopt;
    return std::to_string(value);
}

// Part of a YYYYMMDD date; nothing when the card has no date.
std::optional<std::string> DatePart(const nlohmann::json& card, const char* key, std::size_t from, std::size_t length) {
    // For 20150720, from 4 and length 2 give "07". A date that ends before from gives an empty
    // text, which is not the same as no value.
    auto date = Text(card, key);
    if (!date) return std::nullopt;
    // A date that is not plain ASCII (长期, long term) comes whole at the year.
    const bool ascii =
        std::all_of(date->begin(), date->end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (!ascii) return from == 0 ? *date : std::string();
    return from < date->size() ? date->substr(from, length) : std::string();
}

}  // namespace

ExpectedFields ExpectedFieldsOf(const nlohmann::json& scenario, std::size_t index) {
    const nlohmann::json& card = scenario.at("cards").at(index);
    int type = card.at("type").get<int>();
    std::string samId = scenario.value("samId", "05.01-20261223-0000001-1234567890");
    if (type == 2) {
        // Table B gives the name at index 1 and again at index 2, so the later values stand
        // elsewhere than in table A.
        return {Text(card, "name"),
                Text(card, "name"),
                Text(card, "sex"),
                Text(card, "idNum"),
                Text(card, "nation"),
                Text(card, "cnName"),
                DatePart(card, "effectedDate", 0, 4),
                DatePart(card, "effectedDate", 4, 2),
                DatePart(card, "effectedDate", 6, 2),
                DatePart(card, "expiredDate", 0, 4),
                DatePart(card, "expiredDate", 4, 2),
                DatePart(card, "expiredDate", 6, 2),
                Number(card, "birthYear"),
                Number(card, "birthMon"),
                Number(card, "birthDay"),
                std::string("Unknow"),
                Text(card, "issue"),
                std::string("\xE6\xB0\xB8\xE5\xB1\x85\xE8\xAF\x81")};  // 永居证
    }
    // The last two values exist for type 3 only; for type 1 they are no value even if the scenario
    // has the keys.
    bool permit = type == 3;
    return {Text(card, "name"),
            Text(card, "sex"),
            Text(card, "nation"),
            Number(card, "birthYear"),
            Number(card, "birthMon"),
            Number(card, "birthDay"),
            Text(card, "address"),
            Text(card, "idNum"),
            Text(card, "issue"),
            DatePart(card, "effectedDate", 0, 4),
            DatePart(card, "effectedDate", 4, 2),
            DatePart(card, "effectedDate", 6, 2),
            DatePart(card, "expiredDate", 0, 4),
            DatePart(card, "expiredDate", 4, 2),
            DatePart(card, "expiredDate", 6, 2),
            samId,
            permit ? Text(card, "passNum") : std::nullopt,
            permit ? Number(card, "visaTimes") : std::nullopt};
}

namespace {
// Little-endian, built from the highest byte down: the bytes 36 00 (hex) give 0, then 0x36 = 54.
// The cast keeps bytes from 0x80 up from being sign-extended. The caller must make sure the bytes
// exist.
std::uint32_t Le(const std::string& b, std::size_t at, int bytes) {
    std::uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(b[at + i]);
    return v;
}
}  // namespace

std::optional<Bmp> ParseBmp(const std::string& b) {
    // 54 is the 14-byte file header plus the 40-byte info header. The length is tested first
    // because the Le calls read within those bytes unchecked.
    if (b.size() < 54 || b[0] != 'B' || b[1] != 'M' || Le(b, 2, 4) != b.size()) return std::nullopt;
    std::uint32_t offset = Le(b, 10, 4);
    auto width = static_cast<std::int32_t>(Le(b, 18, 4));
    auto height = static_cast<std::int32_t>(Le(b, 22, 4));
    // Accepts one plane, 24 bits and no compression. A negative height, which means rows stored
    // top first, is refused.
    if (Le(b, 14, 4) < 40 || Le(b, 26, 2) != 1 || Le(b, 28, 2) != 24 || Le(b, 30, 4) != 0 || width <= 0 ||
        height <= 0) {
        return std::nullopt;
    }
    // Rows are padded to a multiple of 4 bytes: a width of 102 needs 306 bytes, and (306 + 3) / 4
    // * 4 = 308.
    std::size_t stride = (static_cast<std::size_t>(width) * 3 + 3) / 4 * 4;
    // The offset is compared first, as the unsigned subtraction would wrap round otherwise. Bytes
    // left over after the last row are refused too.
    if (offset > b.size() || b.size() - offset != stride * static_cast<std::size_t>(height)) {
        return std::nullopt;
    }
    return Bmp{width, height, b.substr(offset)};
}

}  // namespace tool_test
