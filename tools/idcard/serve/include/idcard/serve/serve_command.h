// idcard serve: the reader for web pages on this machine, over HTTP on the
// loopback addresses.
#ifndef IDCARD_SERVE_SERVE_COMMAND_H
#define IDCARD_SERVE_SERVE_COMMAND_H

#include <string>
#include <vector>

namespace idcard {

struct ServeOptions {
    int port = 24810;
    std::vector<std::string> allowOrigins;  // as given; checked by RunServe
    bool fingerprint = false;
};
// Serves until a stop request; an exit status of commands.h.
int RunServe(const ServeOptions& options);

}  // namespace idcard

#endif
