// The SDK's entry points in the order the library binds them, from the one
// list of them, for telling which ones an SDK lacks.
#ifndef IDCARD_SDK_ENTRY_POINTS_H
#define IDCARD_SDK_ENTRY_POINTS_H

#include "termb_api.h"

namespace idcard {

#define IDCARD_SDK_ENTRY_NAME(name, member, kind) #name,
inline constexpr const char* kSdkEntryPoints[] = {TERMB_ENTRY_POINTS(IDCARD_SDK_ENTRY_NAME)};
#undef IDCARD_SDK_ENTRY_NAME

}  // namespace idcard

#endif
