#include <io.h>

#include "os/file.h"

namespace os {

std::FILE* OpenFileForRead(const char* path) {
    // fopen takes the path in the ANSI code page, as hosts pass it.
    return std::fopen(path, "rb");
}

long long FileSize(std::FILE* file) {
    // ftell's long has 32 bits here: a file of 4 GiB and more would come
    // out as its size modulo 4 GiB.
    return _filelengthi64(_fileno(file));
}

}  // namespace os
