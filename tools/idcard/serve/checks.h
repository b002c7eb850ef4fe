// The checks every request passes before any route runs, so that a refused
// request never reaches the reader. Each answers the request itself and
// returns true when it has (a refusal, or a preflight answered whole);
// false lets the request go on to the next check.
#ifndef IDCARD_SERVE_CHECKS_H
#define IDCARD_SERVE_CHECKS_H

#include "http.h"
#include "idcard/serve/origin.h"

namespace idcard::serve {

// 431 for a request line and headers beyond kHeaderLimit.
bool RefuseLongHeaders(const httplib::Request& req, httplib::Response& res);
// 403 for a Host that does not name the bridge (CheckHost).
bool RefuseHost(const httplib::Request& req, httplib::Response& res, int port);
// 403 for a page not on the allow-list (CheckOrigin), or another page's
// request under /v1/ with no Origin at all (CheckFetchSite); an allowed page's
// origin goes into Access-Control-Allow-Origin.
bool RefuseOrigin(const httplib::Request& req, httplib::Response& res, const OriginPolicy& origins);
// OPTIONS: 204 with what may be asked, for pages too (CORS preflight).
bool AnswerPreflight(const httplib::Request& req, httplib::Response& res);
// 404 for a path with no endpoint.
bool RefuseUnknownPath(const httplib::Request& req, httplib::Response& res);
// 405 for a method the endpoint does not take.
bool RefuseWrongMethod(const httplib::Request& req, httplib::Response& res);
// 411 for a body without a Content-Length, 413 beyond kBodyLimit.
bool RefuseBody(const httplib::Request& req, httplib::Response& res);

// All of them in order, after the answer's common headers (Harden).
bool AnswerBeforeRouting(const httplib::Request& req, httplib::Response& res, int port, const OriginPolicy& origins);

}  // namespace idcard::serve

#endif
