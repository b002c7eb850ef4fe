/*
 * Reads two facts out of a library's file without loading it: the version text behind a marker
 * string, and whether the file is built for 32 or 64 bits.
 */
#include <cstdint>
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
    // The 4 skips the mark itself: "@(#)demo 1.2.3" up to its NUL gives "demo 1.2.3", and the last
    // word of that, "1.2.3", is returned.
    std::string text = bytes.substr(mark + 4, end == std::string::npos ? std::string::npos : end - mark - 4);
    auto space = text.rfind(' ');
    return space == std::string::npos ? text : text.substr(space + 1);
}

int LibraryBits(const std::string& path) {
    std::ifstream in(std::filesystem::u8path(path), std::ios::binary);
    std::string head(4096, '\0');
    in.read(head.data(), static_cast<std::streamsize>(head.size()));
    head.resize(static_cast<std::size_t>(in.gcount()));
    auto at = [&](std::size_t offset, std::size_t n) -> std::uint32_t {
        std::uint32_t value = 0;
        // Compared by subtraction so that a large offset cannot wrap. Bytes outside the head read
        // as 0, which matches no class, signature or magic below.
        if (offset > head.size() || head.size() - offset < n) return 0;
        for (std::size_t i = n; i-- > 0;) value = value << 8 | static_cast<unsigned char>(head[offset + i]);
        return value;
    };
    if (head.compare(0, 4,
                     "\x7f"
                     "ELF") == 0) {
        const std::uint32_t elfClass = at(4, 1);  // ELFCLASS32, ELFCLASS64
        return elfClass == 1 ? 32 : elfClass == 2 ? 64 : 0;
    }
    if (head.compare(0, 2, "MZ") != 0) return 0;
    const std::uint32_t pe = at(0x3C, 4);
    if (pe == 0 || at(pe, 4) != 0x00004550u) return 0;  // "PE\0\0"
    // The optional header follows the 4-byte signature and the 20-byte file header, hence 24.
    const std::uint32_t magic = at(pe + 24, 2);         // the optional header's
    return magic == 0x10B ? 32 : magic == 0x20B ? 64 : 0;
}

}  // namespace os
