// idcard: reads identity cards through the recogn library, as any host
// does, from the command line.
#include <CLI/CLI.hpp>

#include <algorithm>
#include <exception>

#include "idcard/commands.h"
#include "os/console.h"
#include "idcard/sdk_probe.h"
#include "idcard/serve/serve_command.h"
#include "idcard/usage.h"

namespace {

const char kDescription[] =
    "Reads identity cards through recogn and the reader SDK beside it.\n"
    "Exit status: 0 done, 1 no card read, 2 library not initialised\n"
    "(SDK missing or incomplete, port not opened), 3 --photo or --fp could\n"
    "not be written, 4 the output could not be written, 5 serve's port\n"
    "could not be listened on, 64 a wrong command line. The library logs to\n"
    "EL_LOG (\"-\" for standard error; by default el.log beside the el\n"
    "library, else a per-user file); \"idcard doctor\" says where it really\n"
    "goes.";

// CLI11 writes through std::ostream; its text is ASCII but for paths, which
// pass through Write as UTF-8 like everything else.
class Utf8Stream : public std::stringbuf {
public:
    explicit Utf8Stream(os::Stream stream) : m_stream(stream) {}
    ~Utf8Stream() override { Flush(); }
    void Flush() {
        if (!str().empty() && !m_failure) m_failure = os::Write(m_stream, str());
        str("");
    }
    // Why the text could not be written, if it could not.
    const std::optional<os::WriteFailure>& failure() const { return m_failure; }

private:
    int sync() override {
        Flush();
        return 0;
    }
    os::Stream m_stream;
    std::optional<os::WriteFailure> m_failure;
};

}  // namespace

int main(int argc, char** argv) {
    os::GuardStandardStreams();
    CLI::App app(kDescription, "idcard");
    app.set_version_flag("--version", [] { return idcard::VersionText(); });
    app.require_subcommand(1);

    idcard::ReadOptions read;
    CLI::App* readCommand = app.add_subcommand("read", "Read the card on the reader once and show it");
    readCommand->add_flag("--json", read.json, "Print one JSON object");
    CLI::Option* photoOption =
        readCommand->add_option("--photo", read.photo, "Save the holder's photo to FILE (BMP)")->option_text("FILE");
    CLI::Option* fingerprintOption =
        readCommand->add_option("--fp", read.fingerprint, "Save the fingerprint data to FILE")->option_text("FILE");

    idcard::WatchOptions watch;
    std::string count;
    std::string timeout;
    CLI::App* watchCommand =
        app.add_subcommand("watch", "Detect cards in the background and show each one as it is read");
    watchCommand->add_flag("--json", watch.json, "Print one JSON object per line, with the time it was read");
    CLI::Option* countOption = watchCommand->add_option("--count", count, "Stop after N cards")->option_text("N");
    CLI::Option* timeoutOption =
        watchCommand->add_option("--timeout", timeout, "Stop after SECONDS (up to 30 days)")->option_text("SECONDS");

    idcard::DoctorOptions doctor;
    CLI::App* doctorCommand =
        app.add_subcommand("doctor", "Check step by step what stands between this machine and a read");
    doctorCommand->add_flag("--json", doctor.json, "Print one JSON object");
    idcard::ServeOptions serve;
    CLI::App* serveCommand =
        app.add_subcommand("serve", "Serve the reader to web pages on this machine (loopback addresses only)");
    std::string port;
    CLI::Option* portOption =
        serveCommand->add_option("--port", port, "Port to listen on (default 24810; 0: any free)")->option_text("N");
    serveCommand
        ->add_option("--allow-origin", serve.allowOrigins,
                     "Let pages of ORIGIN (e.g. https://pms.example) in; repeatable, or a comma-separated list")
        ->option_text("ORIGIN");
    serveCommand->add_flag("--fingerprint", serve.fingerprint, "Hand out fingerprint data too");

    std::vector<std::string> args = os::Utf8Arguments(argc, argv);
    std::vector<const char*> pointers;
    for (const std::string& arg : args) pointers.push_back(arg.c_str());

    Utf8Stream out(os::Stream::Out);
    Utf8Stream err(os::Stream::Err);
    std::ostream outStream(&out);
    std::ostream errStream(&err);
    try {
        app.parse(static_cast<int>(pointers.size()), pointers.data());
        for (CLI::Option* option : {photoOption, fingerprintOption}) {
            if (option->count() > 0) idcard::CheckOutputFile(option->get_name(), option->as<std::string>());
        }
        if (photoOption->count() > 0 && fingerprintOption->count() > 0) {
            idcard::CheckDistinctFiles(read.photo, read.fingerprint);
        }
        if (countOption->count() > 0) watch.count = idcard::ParseCount("--count", count);
        if (portOption->count() > 0) serve.port = idcard::ParsePort("--port", port);
        if (timeoutOption->count() > 0) watch.timeout = idcard::ParseSeconds("--timeout", timeout, 30.0 * 24 * 3600);
    } catch (const CLI::ParseError& e) {
        if (e.get_exit_code() == 0) {  // --help, --version
            app.exit(e, outStream, errStream);
            outStream.flush();
            return out.failure() ? idcard::OutputFailed(*out.failure()) : idcard::kOk;
        }
        idcard::Complain(idcard::UsageSentence(app, e) + ".");
        return idcard::kUsage;
    } catch (const idcard::UsageError& e) {
        idcard::Complain(std::string(e.what()) + ".");
        return idcard::kUsage;
    }

    try {
        if (readCommand->parsed()) return idcard::RunRead(read);
        if (doctorCommand->parsed()) return idcard::RunDoctor(doctor);
        if (serveCommand->parsed()) return idcard::RunServe(serve);
        return idcard::RunWatch(watch);
    } catch (const std::exception& e) {
        idcard::Complain(std::string("unexpected failure: ") + e.what() + ".");
        return idcard::kNoCard;
    }
}
