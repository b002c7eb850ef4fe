// Peer mode: one copy of the simulator, the reader instance, serves the
// copies loaded in other processes. TERMB_SIM_PEER holds the decimal id of
// the process whose copy is the reader instance. In that process the copy
// keeps all the state, as without peer mode, and from the first export
// called while the variable names it, serves the others over a channel
// (peer_channel.h), one thread per peer, each call done as an in-process
// call is (its delay slept unlocked, its work under the simulator's lock).
// A copy in any other process forwards each of the SDK's entry points to
// it and hands back what it answered (the int, and the bytes it wrote into
// the caller's buffer); the control API acts on the copy it is called in.
#ifndef TERMB_PEER_H
#define TERMB_PEER_H

#include "entry_names.h"
#include "local_entries.h"
#include "text_out.h"

namespace termb::peer {

// The environment variable naming the reader instance's process.
inline constexpr const char* kPeerEnv = "TERMB_SIM_PEER";

// At the start of every control export: starts serving when this process
// is the one named.
void Notice() noexcept;

// An exported entry point's call: forwarded to the reader instance when
// this copy forwards, else (and as a reader that is gone, once the reader
// instance cannot be reached) the work in this copy.
int Call(Entry e, local::Int* work) noexcept;
int Call(Entry e, local::IntArg* work, int value) noexcept;
int Call(Entry e, local::Text* work, TextOut out) noexcept;
int Call(Entry e, local::Path* work, const char* path) noexcept;

}  // namespace termb::peer

#endif
