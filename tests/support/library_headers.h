// The first bytes of a library file of either format and bitness, as far as
// a loader (or os::LibraryBits) reads before it refuses one that does not
// fit: for tests of what is said about a library of the other bitness.
#ifndef TESTS_SUPPORT_LIBRARY_HEADERS_H
#define TESTS_SUPPORT_LIBRARY_HEADERS_H

#include <string>

namespace support {

// A PE file: "MZ", the PE header at 0x40 (i386 or x86-64) and its optional
// header's magic (PE32 or PE32+), padded to 512 bytes.
inline std::string PeHeader(int bits) {
    std::string b(512, '\0');
    b[0] = 'M';
    b[1] = 'Z';
    b[0x3C] = 0x40;
    b.replace(0x40, 4, std::string("PE\0\0", 4));
    b[0x44] = bits == 64 ? '\x64' : '\x4C';  // machine: 0x8664, 0x014C
    b[0x45] = bits == 64 ? '\x86' : '\x01';
    b[0x58] = '\x0B';  // magic: 0x20B, 0x10B
    b[0x59] = bits == 64 ? '\x02' : '\x01';
    return b;
}

// An ELF shared library's header (x86-64 or i386), padded to 512 bytes.
inline std::string ElfHeader(int bits) {
    std::string b(512, '\0');
    b.replace(0, 4,
              "\x7F"
              "ELF");
    b[4] = bits == 64 ? 2 : 1;  // class
    b[5] = 1;                   // little-endian
    b[6] = 1;                   // version
    b[16] = 3;                  // ET_DYN
    b[18] = bits == 64 ? 62 : 3;
    b[20] = 1;
    return b;
}

// A library of this system's format of the other bitness than this process.
inline std::string OtherBitnessLibrary() {
    const int other = sizeof(void*) == 8 ? 32 : 64;
#ifdef _WIN32
    return PeHeader(other);
#else
    return ElfHeader(other);
#endif
}

}  // namespace support

#endif
