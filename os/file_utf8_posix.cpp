#include "os/file.h"

namespace os {

// The narrow encoding is UTF-8 here.
std::FILE* OpenFileUtf8(const std::string& path, const char* mode) { return std::fopen(path.c_str(), mode); }

}  // namespace os
