// The scenario part of a reader-script input, made safe to play: the
// simulated SDK writes files only inside the sandbox and never sleeps.
#ifndef FUZZ_SCENARIO_TEXT_H
#define FUZZ_SCENARIO_TEXT_H

#include <string>
#include <string_view>

namespace fuzz {

// A JSON object keeps everything but its "delays", and a string "tempDir"
// becomes the sandbox folder it stands for. Any other text is returned
// unchanged: the SDK is to refuse it as it stands.
std::string PlayableScenario(std::string_view text);

}  // namespace fuzz

#endif
