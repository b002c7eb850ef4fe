// The entry points' work in this copy of the simulator, one function per
// entry of TERMB_ENTRY_POINTS (entry_points.cpp). The exported entry
// points run them here, or, in peer mode, in the reader instance's copy
// (peer.h); a buffer and its size come as one TextOut.
#ifndef TERMB_LOCAL_ENTRIES_H
#define TERMB_LOCAL_ENTRIES_H

#include "termb_api.h"
#include "text_out.h"

namespace termb::local {

// The bytes GetSAMID's buffer holds.
inline constexpr int kSamIdBytes = 128;

// The work's signature for each kind of call.
using Int = int();
using IntArg = int(int value);
using Text = int(TextOut out);
using Buf = int(TextOut out);  // out holds kSamIdBytes
using Path = int(const char* path);

#define TERMB_DECLARE_LOCAL(name, member, kind) kind name;
TERMB_ENTRY_POINTS(TERMB_DECLARE_LOCAL)
#undef TERMB_DECLARE_LOCAL

}  // namespace termb::local

#endif
