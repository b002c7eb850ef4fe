// idcard: reads identity cards through the recogn library, as any host
// does, from the command line.
#include <CLI/CLI.hpp>

#include <algorithm>
#include <exception>

#include "commands.h"
#include "platform.h"
#include "sdk_probe.h"

namespace {

const char kDescription[] =
    "Reads identity cards through recogn and the reader SDK beside it.\n"
    "Exit status: 0 done, 1 no card read, 2 library not initialised\n"
    "(SDK missing or incomplete, port not opened), 3 a file could not be\n"
    "written, 64 a wrong command line. The library logs to EL_LOG\n"
    "(\"-\" for standard error; by default el.log beside the el library).";

// CLI11 writes through std::ostream; its text is ASCII but for paths, which
// pass through Write as UTF-8 like everything else.
class Utf8Stream : public std::stringbuf {
public:
    explicit Utf8Stream(idcard::Stream stream) : m_stream(stream) {}
    ~Utf8Stream() override { Flush(); }
    void Flush() {
        if (!str().empty()) idcard::Write(m_stream, str());
        str("");
    }

private:
    int sync() override {
        Flush();
        return 0;
    }
    idcard::Stream m_stream;
};

}  // namespace

int main(int argc, char** argv) {
    CLI::App app(kDescription, "idcard");
    app.set_version_flag("--version", [] { return idcard::VersionText(); });
    app.require_subcommand(1);

    idcard::ReadOptions read;
    CLI::App* readCommand = app.add_subcommand("read", "Read the card on the reader once and show it");
    readCommand->add_flag("--json", read.json, "Print one JSON object");
    readCommand->add_option("--photo", read.photo, "Save the holder's photo to FILE (BMP)")
        ->option_text("FILE");
    readCommand->add_option("--fp", read.fingerprint, "Save the fingerprint data to FILE")
        ->option_text("FILE");

    idcard::WatchOptions watch;
    double timeout = 0;
    CLI::App* watchCommand =
        app.add_subcommand("watch", "Detect cards in the background and show each one as it is read");
    watchCommand->add_flag("--json", watch.json, "Print one JSON object per line");
    watchCommand->add_option("--count", watch.count, "Stop after N cards")
        ->option_text("N")
        ->check(CLI::PositiveNumber);
    CLI::Option* timeoutOption =
        watchCommand->add_option("--timeout", timeout, "Stop after SECONDS (up to 30 days)")
            ->option_text("SECONDS")
            ->check(CLI::Range(0.001, 30.0 * 24 * 3600));

    idcard::DoctorOptions doctor;
    CLI::App* doctorCommand =
        app.add_subcommand("doctor", "Check step by step what stands between this machine and a read");
    doctorCommand->add_flag("--json", doctor.json, "Print one JSON object");

    std::vector<std::string> args = idcard::Utf8Arguments(argc, argv);
    std::vector<const char*> pointers;
    for (const std::string& arg : args) pointers.push_back(arg.c_str());

    Utf8Stream out(idcard::Stream::Out);
    Utf8Stream err(idcard::Stream::Err);
    std::ostream outStream(&out);
    std::ostream errStream(&err);
    try {
        app.parse(static_cast<int>(pointers.size()), pointers.data());
    } catch (const CLI::ParseError& e) {
        int status = app.exit(e, outStream, errStream);
        outStream.flush();
        errStream.flush();
        return status == 0 ? idcard::kOk : idcard::kUsage;
    }

    try {
        if (readCommand->parsed()) return idcard::RunRead(read);
        if (doctorCommand->parsed()) return idcard::RunDoctor(doctor);
        if (timeoutOption->count() > 0) watch.timeout = timeout;
        return idcard::RunWatch(watch);
    } catch (const std::exception& e) {
        idcard::Complain(std::string("unexpected failure: ") + e.what() + ".");
        return idcard::kNoCard;
    }
}
