/*
 * Builds the card scenario as JSON text and checks ID numbers by their final check character.
 */
#include "fixtures.h"

namespace termb_test {

// readerJson is pasted in unquoted just before the closing brace, so it must already be JSON. Text
// such as 0, "x": 1 therefore adds a member after "reader". Tests place cards by array index, so
// their order matters.
std::string ThreeCards(const std::string& readerJson) {
    return R"({
  "cards": [
    { "type": 1, "name": "张三", "sex": "男", "sexCode": 1, "nation": "汉", "nationCode": 1,
      "birthdate": "19900307", "birthYear": 1990, "birthMon": 3, "birthDay": 7,
      "address": "示例省样板市虚构路1号", "idNum": "110105199003070025",
      "issue": "样板市公安局", "effectedDate": "20200101", "expiredDate": "长期" },
    { "type": 2, "enName": "SAMPLE ALEX", "cnName": "示例", "name": "SAMPLE ALEX",
      "sex": "女", "sexCode": 2, "nation": "虚构国", "idNum": "910000199511300044",
      "issue": "示例移民管理局", "effectedDate": "20210601", "expiredDate": "20310601",
      "birthdate": "19951130", "birthYear": 1995, "birthMon": 11, "birthDay": 30,
      "fingerprint": false, "photo": { "background": "#3366CC" } },
    { "type": 3, "name": "李四", "sex": "男", "sexCode": 1, "birthdate": "19850612",
      "birthYear": 1985, "birthMon": 6, "birthDay": 12, "address": "样板特区示例街2号",
      "idNum": "810000198506120032", "issue": "样板市公安局", "effectedDate": "20190701",
      "expiredDate": "20240701", "passNum": "H99999999", "visaTimes": 2,
      "fingerprint": 512, "photo": false }
  ],
  "reader": )" +
           readerJson + "\n}";
}

bool ValidIdNumber(const std::string& id) {
    // Each weight is 2^(17 - i) mod 11; the first is 2^17 mod 11 = 7.
    static const int kWeights[17] = {7, 9, 10, 5, 8, 4, 2, 1, 6, 3, 7, 9, 10, 5, 8, 4, 2};
    if (id.size() != 18) return false;
    int sum = 0;
    for (int i = 0; i < 17; ++i) {
        if (id[i] < '0' || id[i] > '9') return false;
        sum += (id[i] - '0') * kWeights[i];
    }
    // For 110105199003070025 the sum is 172, and 172 % 11 = 7 selects '5', its last character. A
    // lowercase x is rejected.
    return id[17] == "10X98765432"[sum % 11];
}

std::string JsonString(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        // Works bytewise on UTF-8, whose multibyte sequences never contain these two ASCII values.
        if (c == '\\' || c == '"') out += '\\';
        out += c;
    }
    return out + "\"";
}

}  // namespace termb_test
