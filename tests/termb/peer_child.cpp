// The peer that termb_peer_test starts: it loads the simulated SDK from the
// path in its first argument (TERMB_SIM_PEER, set by the test, names the
// test's process) and makes the SDK calls the test sends, one frame each,
// answering each with a frame: the int result as 4 bytes, little-endian,
// then for a call with a buffer the whole buffer and 16 guard bytes after
// it, each first set to kFill. A call frame is the entry point's name and
// its argument (an int, a buffer size, or a path; none: null) separated by
// a tab. "log" and "error" answer this copy's own call log and last error.
// A second argument names a file that takes standard error.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "library.h"
#include "os/console.h"
#include "os/process.h"
#include "sdk_entry_points.h"
#include "termb/termb_sim.h"

namespace {

constexpr char kFill = 'Z';
constexpr std::size_t kGuard = 16;
constexpr std::size_t kMaxFrame = 1 << 20;

std::string Answer(int result, const std::string& bytes = {}) {
    std::string out;
    for (int i = 0; i < 4; ++i) out += static_cast<char>((static_cast<std::uint32_t>(result) >> (8 * i)) & 0xFF);
    return out + bytes;
}

std::string RunInt(TermbIntFn fn, const std::optional<std::string>&) { return Answer(fn()); }
std::string RunIntArg(TermbIntArgFn fn, const std::optional<std::string>& arg) {
    return Answer(fn(std::atoi(arg.value_or("0").c_str())));
}
std::string RunText(TermbTextFn fn, const std::optional<std::string>& arg) {
    int size = std::atoi(arg.value_or("0").c_str());
    std::string buf(static_cast<std::size_t>(size < 0 ? 0 : size) + kGuard, kFill);
    int result = fn(buf.data(), size);
    return Answer(result, buf);
}
std::string RunBuf(TermbBufFn fn, const std::optional<std::string>&) {
    std::string buf(128 + kGuard, kFill);
    int result = fn(buf.data());
    return Answer(result, buf);
}
std::string RunPath(TermbPathFn fn, const std::optional<std::string>& arg) {
    return Answer(fn(arg ? arg->c_str() : nullptr));
}

std::string Whole(int (*fn)(char*, int)) {
    std::string out(static_cast<std::size_t>(fn(nullptr, 0)) + 1, '\0');
    out.resize(static_cast<std::size_t>(fn(out.data(), static_cast<int>(out.size()))));
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    os::parent::UseBinaryStdio();
    const std::vector<std::string> args = os::Utf8Arguments(argc, argv);
    if (args.size() < 2) return 2;
    if (args.size() > 2 && !std::freopen(args[2].c_str(), "w", stderr)) return 2;
    support::Library lib(args[1]);
    if (!lib.ok()) {
        std::fprintf(stderr, "termb_peer_child: %s\n", lib.Error().c_str());
        return 2;
    }
    support::SdkEntryPoints sdk;
    sdk.Bind(lib);
    auto callLog = lib.Get<decltype(&simGetCallLog)>("simGetCallLog");
    auto lastError = lib.Get<decltype(&simGetLastError)>("simGetLastError");
    if (!sdk.complete() || !callLog || !lastError) return 2;
    while (std::optional<std::string> frame = os::parent::ReadFrame(kMaxFrame)) {
        std::size_t tab = frame->find('\t');
        std::string name = frame->substr(0, tab);
        std::optional<std::string> arg;
        if (tab != std::string::npos) arg = frame->substr(tab + 1);
        std::optional<std::string> answer;
        if (name == "log") answer = Whole(callLog);
        if (name == "error") answer = Whole(lastError);
#define CHILD_RUN_ENTRY(entry, member, kind) \
    if (name == #entry) answer = Run##kind(sdk.entry, arg);
        TERMB_ENTRY_POINTS(CHILD_RUN_ENTRY)
#undef CHILD_RUN_ENTRY
        std::fflush(stderr);
        if (!answer) return 3;
        if (!os::parent::WriteFrame(*answer)) return 1;
    }
    return 0;
}
