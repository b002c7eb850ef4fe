// Every entry point of the SDK as a client binds it: one member per entry
// point of the list, named as the export, with its kind of call.
#ifndef TESTS_SUPPORT_SDK_ENTRY_POINTS_H
#define TESTS_SUPPORT_SDK_ENTRY_POINTS_H

#include "library.h"
#include "termb_api.h"

namespace support {

struct SdkEntryPoints {
    // Takes every entry point from lib; one it lacks stays null.
    void Bind(const Library& lib) {
#define SUPPORT_BIND_ENTRY(name, member, kind) name = lib.Get<TERMB_FN(kind)>(#name);
        TERMB_ENTRY_POINTS(SUPPORT_BIND_ENTRY)
#undef SUPPORT_BIND_ENTRY
    }
    // True when every entry point was found.
    bool complete() const {
#define SUPPORT_FOUND_ENTRY(name, member, kind) &&name
        return true TERMB_ENTRY_POINTS(SUPPORT_FOUND_ENTRY);
#undef SUPPORT_FOUND_ENTRY
    }

#define SUPPORT_ENTRY_MEMBER(name, member, kind) TERMB_FN(kind) name = nullptr;
    TERMB_ENTRY_POINTS(SUPPORT_ENTRY_MEMBER)
#undef SUPPORT_ENTRY_MEMBER
};

}  // namespace support

#endif
