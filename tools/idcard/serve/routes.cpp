#include "routes.h"

#include <chrono>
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

// How often a listener's connection is looked at while no event comes: one
// that left is noticed within this, and its slot freed.
constexpr auto kLeftCheck = std::chrono::milliseconds(250);

// One listener's place in the event stream, kept between the chunks its
// connection asks for.
struct EventStream {
    EventHub& hub;
    std::uint64_t cursor;
    bool greeted = false;

    // The next chunk: a greeting first, then the events as they come, a
    // keep-alive comment when none came for a while; nothing more once the
    // listener has closed its connection.
    bool Next(httplib::DataSink& sink) {
        if (!greeted) {
            greeted = true;
            return sink.write(": connected\n\n", 13);
        }
        auto quietUntil = std::chrono::steady_clock::now() + std::chrono::seconds(kKeepAliveSeconds);
        std::string text;
        while (text.empty()) {
            EventHub::Batch batch = hub.Wait(cursor, kLeftCheck);
            if (batch.ended) {
                sink.done();
                return true;
            }
            if (batch.lost) return false;  // too slow a reader: cut off
            for (const auto& event : batch.events) text += EventText(*event);
            if (!text.empty()) break;
            if (std::chrono::steady_clock::now() >= quietUntil) {
                text = ": keep-alive\n\n";
            } else if (!sink.is_writable()) {
                return false;  // the listener left
            }
        }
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
    std::string recogn = LoadedRecognPath();
    std::string version = recogn.empty() ? "" : os::FileVersion(recogn);
    status["library"] = {{"file", recogn},
                         {"version", version.empty() ? nlohmann::ordered_json() : nlohmann::ordered_json(version)}};
    reader.AddStatus(status);
    SendJson(res, 200, status);
}

void AnswerRead(Reader& reader, const httplib::Request& req, httplib::Response& res,
                const httplib::ContentReader& body) {
    // The body means nothing, but the card is read only for a request that
    // came whole: every byte the Content-Length (at most 1 KiB) announced.
    std::uint64_t announced = req.get_header_value<std::uint64_t>("Content-Length");
    std::uint64_t received = 0;
    if (announced > 0) {
        body([&received](const char*, std::size_t size) {
            received += size;
            return true;
        });
    }
    if (received != announced) {
        SendError(res, 400, "bad_request", "The request body ended before its Content-Length.");
        return;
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

void AnswerEvents(EventHub& hub, const httplib::Request& req, httplib::Response& res) {
    bool withOrigin = req.has_header("Origin");
    auto joined = hub.Join(withOrigin);
    if (!joined) {
        SendError(res, 503, "too_many_listeners",
                  withOrigin || hub.Listeners() >= EventHub::kMaxListeners
                      ? "16 event listeners are connected already."
                      : "4 event listeners without an Origin are connected already.");
        return;
    }
    auto stream = std::make_shared<EventStream>(EventStream{hub, *joined});
    res.set_header("Cache-Control", "no-store");
    res.set_chunked_content_provider(
        "text/event-stream", [stream](std::size_t, httplib::DataSink& sink) { return stream->Next(sink); },
        [&hub, withOrigin](bool) { hub.Leave(withOrigin); });
}

}  // namespace idcard::serve
