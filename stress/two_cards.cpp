#include "two_cards.h"

#include <vector>

namespace stress {

const char* TwoCardScenario() {
    return R"({
  "cards": [
    { "type": 1, "name": "张三丰", "sex": "男", "sexCode": 1, "nation": "汉", "nationCode": 1,
      "birthdate": "19900307", "birthYear": 1990, "birthMon": 3, "birthDay": 7,
      "address": "示例省样板市虚构路1号", "idNum": "110105199003070025", "issue": "样板市公安局",
      "effectedDate": "20200101", "expiredDate": "20400101",
      "fingerprint": 512, "photo": { "background": "#3366CC", "seed": 1 } },
    { "type": 2, "name": "ALEXANDER SAMPLE PERSON", "enName": "ALEXANDER SAMPLE PERSON", "cnName": "亚历山大",
      "sex": "女", "sexCode": 2, "nation": "CAN", "birthdate": "19790601", "birthYear": 1979, "birthMon": 6,
      "birthDay": 1, "idNum": "CAN110079060120", "issue": "公安部出入境管理局",
      "effectedDate": "20210615", "expiredDate": "20310614",
      "fingerprint": 1024, "photo": { "background": "#CC6633", "seed": 2 } }
  ],
  "reader": { "timeline": [ { "card": 0, "ms": 1 }, { "card": 1, "ms": 1 } ], "loop": true }
})";
}

std::optional<CardFacts> Calibrate(const support::RecognApi& api, const support::SimApi& sim,
                                   const BitmapAccess& bitmaps, int index, std::string& error) {
    sim.PlaceCard(index);
    if (api.ReadIdCard() != 0) {
        error = "card " + std::to_string(index) + " could not be read";
        return std::nullopt;
    }
    CardFacts facts;
    for (int i = 1; i <= kFieldCount; ++i) {
        std::string value = api.Field(i);
        if (value != "<-1>") facts.fields[static_cast<std::size_t>(i - 1)] = value;
    }
    int len = 0;
    int size = api.GetIdcardFPData(nullptr, &len);
    if (size <= 0) {
        error = "card " + std::to_string(index) + " has no fingerprint data";
        return std::nullopt;
    }
    facts.fingerprint.assign(static_cast<std::size_t>(size), '\0');
    api.GetIdcardFPData(&facts.fingerprint[0], &len);
    int bitmap = api.GetIdCardPhoto();
    BitmapFacts photo = bitmaps.Inspect(bitmap);
    bitmaps.Free(bitmap);
    if (!photo.valid || photo.topLeft != kBackgrounds[index]) {
        error = "card " + std::to_string(index) + ": photo missing or of another colour (bitmap " +
                std::to_string(bitmap) + ", " + std::to_string(photo.width) + "x" + std::to_string(photo.height) +
                ", colour " + std::to_string(photo.topLeft) + ")";
        return std::nullopt;
    }
    facts.background = photo.topLeft;
    return facts;
}

}  // namespace stress
