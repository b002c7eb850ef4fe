// idcard read: initialise, read the card on the reader once, show it, save
// its photo and fingerprint data when asked, deinitialise.
#include "card_files.h"
#include "idcard/commands.h"
#include "idcard/diagnosis.h"
#include "idcard/render.h"
#include "idcard/sdk_probe.h"
#include "session.h"
#include "idcard/stop_log.h"
#include "os/console.h"
#include "os/stop_signals.h"

namespace idcard {

void Complain(const std::string& sentence) { os::Write(os::Stream::Err, "idcard: " + sentence + "\n"); }

int OutputFailed(const os::WriteFailure& failure) {
    if (failure.readerGone) return kOk;
    Complain("the output could not be written: " + failure.reason + ".");
    return kOutputError;
}

namespace {

// The read, from initialising to deinitialising. A stop request that came
// meanwhile is looked at between the steps: the session then ends with
// nothing shown, and stoppedBy names the request.
int ReadOnce(const ReadOptions& options, os::StopSignals& stops, std::optional<std::string>& stoppedBy) {
    LogWatch log;
    SdkProbe sdk;  // before the session, so that it sees the SDK recogn binds
    ReaderSession session;
    if (!session.ok()) {
        Complain(InitFailure(log, sdk));
        return kNotInitialised;
    }
    if ((stoppedBy = stops.Wait())) return kNoCard;
    int read = ReadIdCard();
    if ((stoppedBy = stops.Wait())) return kNoCard;
    if (read != 0) {
        Complain(ReadFailure(log));
        return kNoCard;
    }
    Card card = QueryCard();
    if (card.type == 0) {
        Complain(UnknownCardType(log));
        return kNoCard;
    }

    SavedFiles saved;
    if (!options.photo.empty()) SavePhoto(options.photo, saved);
    if (!options.fingerprint.empty()) SaveFingerprint(options.fingerprint, saved);

    std::optional<os::WriteFailure> failure;
    if (options.json) {
        nlohmann::ordered_json json = CardJson(card, sdk.Simulated());
        AddSaved(json, saved);
        failure = os::Write(os::Stream::Out, JsonLine(json));
    } else {
        failure = os::Write(os::Stream::Out, CardText(card, sdk.Simulated()) + SavedText(saved, !options.photo.empty(),
                                                                                         !options.fingerprint.empty()));
    }

    auto complain = [](const char* what, const std::optional<UnsavedFile>& unsaved) {
        if (unsaved)
            Complain(std::string(what) + " could not be written to " + unsaved->file + ": " + unsaved->reason + ".");
    };
    complain("the photo", saved.photoError);
    complain("the fingerprint data", saved.fingerprintError);
    if (failure && !failure->readerGone) return OutputFailed(*failure);
    return saved.photoError || saved.fingerprintError ? kFileError : kOk;
}

}  // namespace

int RunRead(const ReadOptions& options) {
    os::StopSignals stops;
    std::optional<std::string> stoppedBy;
    int status = ReadOnce(options, stops, stoppedBy);
    if (stoppedBy) {
        LogEnded("read", *stoppedBy);
        Complain("ended on " + *stoppedBy + " before a card was shown.");
    }
    return status;
}

}  // namespace idcard
