// How the bridge answers: JSON bodies, errors in its one shape, and the
// headers every answer carries.
#ifndef IDCARD_SERVE_RESPOND_H
#define IDCARD_SERVE_RESPOND_H

#include <nlohmann/json.hpp>
#include <string>

#include "http.h"

namespace idcard::serve {

// A JSON body that is never cached.
void SendJson(httplib::Response& res, int status, const nlohmann::ordered_json& json);
// {"error": code, "message": message}.
void SendError(httplib::Response& res, int status, const char* code, const std::string& message);
// Page-facing headers every answer carries.
void Harden(httplib::Response& res);
// What a status the library of HTTP sets by itself means, for its body.
const char* ErrorCode(int status);

}  // namespace idcard::serve

#endif
