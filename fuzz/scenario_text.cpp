#include "scenario_text.h"

#include <nlohmann/json.hpp>

#include "sandbox.h"

namespace fuzz {

std::string PlayableScenario(std::string_view text) {
    using nlohmann::json;
    json scenario = json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (scenario.is_discarded() || !scenario.is_object()) return std::string(text);
    scenario.erase("delays");
    const auto dir = scenario.find("tempDir");
    if (dir != scenario.end() && dir->is_string()) {
        *dir = Sandbox::Instance().SdkDir(dir->get<std::string>());
    }
    // What parsed is valid UTF-8, so it can be written out again.
    return scenario.dump();
}

}  // namespace fuzz
