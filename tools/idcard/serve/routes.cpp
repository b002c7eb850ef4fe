#include "routes.h"

#include <memory>

#include "bridge.h"
#include "demo_page.h"
#include "idcard/field_tables.h"
#include "idcard/sdk_probe.h"
#include "os/library.h"
#include "os/library_probe.h"
#include "respond.h"

namespace idcard::serve {
namespace {

std::string EventText(const Event& event) { return "event: " + event.name + "\ndata: " + event.data + "\n\n"; }

// One listener's place in the event stream, kept between the chunks its
// connection asks for.
struct EventStream {
    EventHub& hub;
    std::uint64_t cursor;
    bool greeted = false;

    // The next chunk: a greeting first, then the events as they come, a
    // keep-alive comment when none came for a while.
    bool Next(httplib::DataSink& sink) {
        if (!greeted) {
            greeted = true;
            return sink.write(": connected\n\n", 13);
        }
        EventHub::Batch batch = hub.Wait(cursor, std::chrono::seconds(kKeepAliveSeconds));
        if (batch.ended) {
            sink.done();
            return true;
        }
        if (batch.lost) return false;  // too slow a reader: cut off
        std::string text;
        for (const auto& event : batch.events) text += EventText(*event);
        if (text.empty()) text = ": keep-alive\n\n";
        return sink.write(text.data(), text.size());
    }
};

}  // namespace

std::string PageWithTables() {
    nlohmann::ordered_json tables = nlohmann::ordered_json::object();
    for (int type : {RECOGN_CARD_RESIDENT, RECOGN_CARD_PERMANENT_RESIDENCE}) {
        nlohmann::ordered_json rows = nlohmann::ordered_json::array();
        for (const FieldName& field : TableFor(type)) rows.push_back({field.key, field.label});
        tables[TableLetter(type)] = rows;
    }
    std::string page = DemoPage();
    const std::string marker = "/*FIELD_TABLES*/";
    auto at = page.find(marker);
    if (at != std::string::npos) page.replace(at, marker.size(), tables.dump());
    return page;
}

void AnswerPage(const std::string& page, httplib::Response& res) {
    res.set_header("Cache-Control", "no-store");
    res.set_header("Content-Security-Policy",
                   "default-src 'none'; img-src data:; style-src 'unsafe-inline'; "
                   "script-src 'unsafe-inline'; connect-src 'self'; frame-ancestors 'none'");
    res.set_content(page, "text/html; charset=utf-8");
}

void AnswerStatus(Reader& reader, httplib::Response& res) {
    nlohmann::ordered_json status = {{"tool", "idcard"}, {"version", IDCARD_VERSION}};
    std::string recogn = os::LoadedLibraryPath(kRecognFile);
    std::string version = recogn.empty() ? "" : os::FileVersion(recogn);
    status["library"] = {{"file", recogn},
                         {"version", version.empty() ? nlohmann::ordered_json() : nlohmann::ordered_json(version)}};
    reader.AddStatus(status);
    SendJson(res, 200, status);
}

void AnswerRead(Reader& reader, const httplib::Request& req, httplib::Response& res,
                const httplib::ContentReader& body) {
    // The body means nothing; it is read (at most 1 KiB) so that the
    // connection closes cleanly.
    if (req.has_header("Content-Length") && req.get_header_value("Content-Length") != "0") {
        body([](const char*, std::size_t) { return true; });
    }
    Reader::ReadResult result = reader.ReadNow();
    switch (result.outcome) {
        case Reader::Outcome::Card:
            res.set_header("Cache-Control", "no-store");
            res.set_content(result.json, "application/json; charset=utf-8");
            return;
        case Reader::Outcome::NoCard: SendError(res, 404, "no_card", result.message); return;
        case Reader::Outcome::NotReady: SendError(res, 503, "reader_not_ready", result.message); return;
        case Reader::Outcome::Failed: SendError(res, 502, "card_unreadable", result.message); return;
    }
}

void AnswerEvents(EventHub& hub, httplib::Response& res) {
    auto joined = hub.Join();
    if (!joined) {
        SendError(res, 503, "too_many_listeners", "16 event listeners are connected already.");
        return;
    }
    auto stream = std::make_shared<EventStream>(EventStream{hub, *joined});
    res.set_header("Cache-Control", "no-store");
    res.set_chunked_content_provider(
        "text/event-stream", [stream](std::size_t, httplib::DataSink& sink) { return stream->Next(sink); },
        [&hub](bool) { hub.Leave(); });
}

}  // namespace idcard::serve
