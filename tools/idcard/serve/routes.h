// The bridge's endpoints, one handler each. They run only for requests the
// checks (checks.h) let through.
#ifndef IDCARD_SERVE_ROUTES_H
#define IDCARD_SERVE_ROUTES_H

#include <string>

#include "http.h"
#include "idcard/serve/event_hub.h"
#include "reader.h"

namespace idcard::serve {

// The demo page with the labels of both field tables (the tool's own).
std::string PageWithTables();

// GET /: the demo page.
void AnswerPage(const std::string& page, httplib::Response& res);
// GET /v1/status: the tool, the library and the reader.
void AnswerStatus(Reader& reader, httplib::Response& res);
// POST /v1/read: the card on the reader now.
void AnswerRead(Reader& reader, const httplib::Request& req, httplib::Response& res,
                const httplib::ContentReader& body);
// GET /v1/events: the event stream, until the listener or the hub goes.
void AnswerEvents(EventHub& hub, const httplib::Request& req, httplib::Response& res);

}  // namespace idcard::serve

#endif
