/*
 * Opens a file by its UTF-8 path through _wfopen, because fopen would take the bytes as ANSI.
 */
#include "os/file.h"
#include "os/text.h"

namespace os {

std::FILE* OpenFileUtf8(const std::string& path, const char* mode) {
    return _wfopen(Widen(path, kUtf8CodePage).c_str(), Widen(mode, kUtf8CodePage).c_str());
}

}  // namespace os
