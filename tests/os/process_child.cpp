// The helper that os_test starts: it talks over its standard input and
// output through os::parent and does what its first argument names.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "os/console.h"
#include "os/process.h"

namespace {

constexpr std::size_t kMaxFrame = 64 * 1024 * 1024;
constexpr std::size_t kBlock = 4096;

// Blocks until the parent closes our input.
void awaitEnd() {
    char byte;
    while (os::parent::Read(&byte, 1)) {}
}

}  // namespace

int main(int argc, char** argv) {
    os::parent::UseBinaryStdio();
    const std::vector<std::string> args = os::Utf8Arguments(argc, argv);
    const std::string mode = args.size() > 1 ? args[1] : "";
    if (mode == "frames") {  // each frame back as it came
        while (auto frame = os::parent::ReadFrame(kMaxFrame)) {
            if (!os::parent::WriteFrame(*frame)) return 1;
        }
        return 0;
    }
    if (mode == "blocks") {  // raw bytes back, a block at a time
        std::vector<char> block(kBlock);
        while (os::parent::Read(block.data(), block.size())) {
            if (!os::parent::Write(block.data(), block.size())) return 1;
        }
        return 0;
    }
    if (mode == "args") {  // one frame per argument after the mode
        for (std::size_t i = 2; i < args.size(); ++i) os::parent::WriteFrame(args[i]);
        return 0;
    }
    if (mode == "env") {  // one frame per variable named: its value, or "(unset)"
        for (std::size_t i = 2; i < args.size(); ++i) {
            const char* value = std::getenv(args[i].c_str());
            os::parent::WriteFrame(value ? value : "(unset)");
        }
        return 0;
    }
    if (mode == "exit" && args.size() > 2) return std::atoi(args[2].c_str());
    if (mode == "stall") {  // half a frame, the rest once the parent sends a byte
        const char head[] = {10, 0, 0, 0, '0', '1', '2', '3', '4'};
        os::parent::Write(head, sizeof head);
        char byte;
        if (!os::parent::Read(&byte, 1)) return 1;
        os::parent::Write("56789", 5);
        awaitEnd();
        return 0;
    }
    if (mode == "cut") {  // ends in the middle of a frame
        const char head[] = {100, 0, 0, 0, 'p', 'a', 'r', 't'};
        os::parent::Write(head, sizeof head);
        return 3;
    }
    if (mode == "silent") {  // says nothing, ends when its input does
        awaitEnd();
        return 0;
    }
    if (mode == "hang") {  // ignores the end of its input
        awaitEnd();
        for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
    }
    std::fprintf(stderr, "os_test_child: unknown mode \"%s\"\n", mode.c_str());
    return 2;
}
