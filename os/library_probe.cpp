#include <filesystem>
#include <fstream>
#include <iterator>

#include "os/library_probe.h"

namespace os {

std::string VersionMark(const std::string& path) {
    std::ifstream in(std::filesystem::u8path(path), std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto mark = bytes.find("@(#)");
    if (mark == std::string::npos) return "";
    auto end = bytes.find('\0', mark);
    std::string text = bytes.substr(mark + 4, end == std::string::npos ? std::string::npos : end - mark - 4);
    auto space = text.rfind(' ');
    return space == std::string::npos ? text : text.substr(space + 1);
}

}  // namespace os
