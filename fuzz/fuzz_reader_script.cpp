// libFuzzer target: recogn's exports driven by a scenario for the simulated
// SDK and a script of calls and SDK misbehaviour (format in reader_script.h).
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "reader_script.h"
#include "sandbox.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::LogIntoSandbox();
    // Each input brings its own scenario.
    unsetenv("TERMB_SIM_SCENARIO");
    fuzz::Sandbox::Instance();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::PlayReaderScript(std::string_view(reinterpret_cast<const char*>(data), size));
    return 0;
}
