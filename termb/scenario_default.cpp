// The scenario in force when no scenario file is given (or it is unusable).
#include <stdexcept>

#include "scenario.h"

namespace termb {
namespace {

constexpr const char* kDefault = R"({
  "samId": "05.01-20261223-0000001-1234567890",
  "cards": [{
    "type": 1,
    "name": "张三",
    "sex": "男", "sexCode": 1,
    "nation": "汉", "nationCode": 1,
    "birthdate": "19900307", "birthYear": 1990, "birthMon": 3, "birthDay": 7,
    "address": "示例省样板市虚构路1号",
    "idNum": "110105199003070025",
    "issue": "样板市公安局",
    "effectedDate": "20200101", "expiredDate": "20400101"
  }],
  "reader": 0
})";

}  // namespace

const Scenario& DefaultScenario() {
    static const Scenario scenario = [] {
        std::string error;
        auto s = ParseScenario(kDefault, error);
        if (!s) throw std::logic_error("built-in scenario: " + error);
        return *s;
    }();
    return scenario;
}

}  // namespace termb
