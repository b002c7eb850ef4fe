// Whether a request has arrived whole, from its bytes alone: the bridge
// reads every request head (and a body it announces, at most a small one)
// before a worker takes it, so that a slow or incomplete request never
// holds a worker or reaches the reader. No HTTP server in here, so that
// every shape of request can be tried directly.
#ifndef IDCARD_SERVE_REQUEST_GATE_H
#define IDCARD_SERVE_REQUEST_GATE_H

#include <cstddef>
#include <string>

namespace idcard::serve {

// True when `bytes` hold the whole head (up to its blank line) and, when it
// has one Content-Length of at most `bodyLimit`, that many bytes of body;
// also true when no head ends within `headLimit` bytes, or the head asks
// for a body the bridge will refuse anyway (several lengths, one too long
// or not a number), so that the checks answer it at once.
bool RequestArrived(const std::string& bytes, std::size_t headLimit, std::size_t bodyLimit);

}  // namespace idcard::serve

#endif
