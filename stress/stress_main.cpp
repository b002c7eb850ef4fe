// The stress program: GoogleTest cases whose sizes come from the command
// line, after GoogleTest's own flags:
//
//   recogn_stress [--threads=N] [--iterations=N] [--discern-cycles=N]
//                 [--init-cycles=N] [--warm-up=N] [--memory-slack-kb=N]
//                 [--handle-slack=N]
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "settings.h"

namespace stress {

Settings& settings() {
    static Settings s;
    return s;
}

namespace {

template <class T>
bool Take(const char* arg, const char* name, T& value) {
    const std::size_t n = std::strlen(name);
    if (std::strncmp(arg, name, n) != 0 || arg[n] != '=') return false;
    char* end = nullptr;
    const long long v = std::strtoll(arg + n + 1, &end, 10);
    if (!end || *end || v < 0) {
        std::fprintf(stderr, "recogn_stress: bad value in %s\n", arg);
        std::exit(64);
    }
    value = static_cast<T>(v);
    return true;
}

}  // namespace
}  // namespace stress

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    stress::Settings& s = stress::settings();
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        if (!(stress::Take(a, "--threads", s.hostThreads) || stress::Take(a, "--iterations", s.iterations) ||
              stress::Take(a, "--discern-cycles", s.discernCycles) || stress::Take(a, "--init-cycles", s.initCycles) ||
              stress::Take(a, "--warm-up", s.warmUp) || stress::Take(a, "--memory-slack-kb", s.memorySlackKb) ||
              stress::Take(a, "--handle-slack", s.handleSlack))) {
            std::fprintf(stderr, "recogn_stress: unknown argument %s\n", a);
            return 64;
        }
    }
    std::printf(
        "[ settings ] %d threads x %d rounds, %d discern/stop cycles, %d init/deinit cycles, warm-up %d, "
        "slack: memory %lld kB, handles %d\n",
        s.hostThreads, s.iterations, s.discernCycles, s.initCycles, s.warmUp, s.memorySlackKb, s.handleSlack);
    return RUN_ALL_TESTS();
}
