// Import tables and version resources of PE files.
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <utility>

#include "os/library_probe.h"
#include "os/text.h"

namespace os {
namespace {

// Little-endian reads of a PE file that may be cut short or malformed.
class Bytes {
public:
    explicit Bytes(std::string data) : m_data(std::move(data)) {}
    std::optional<std::uint32_t> U32(std::size_t at) const { return Read(at, 4); }
    std::optional<std::uint32_t> U16(std::size_t at) const { return Read(at, 2); }
    // A string counts only if its NUL lies within the data; one that runs off the end gives
    // nothing, not a cut name.
    std::optional<std::string> Text(std::size_t at) const {
        if (at >= m_data.size()) return std::nullopt;
        auto end = m_data.find('\0', at);
        if (end == std::string::npos) return std::nullopt;
        return m_data.substr(at, end - at);
    }

private:
    std::optional<std::uint32_t> Read(std::size_t at, std::size_t n) const {
        // Subtracting from the size, once `at` is known to be within it, avoids the wrap that at +
        // n could suffer with an offset taken from a malformed file.
        if (at > m_data.size() || m_data.size() - at < n) return std::nullopt;
        std::uint32_t value = 0;
        // Runs from the last byte to the first, so the bytes 50 45 00 00 give 0x00004550 whatever
        // the machine's own byte order.
        for (std::size_t i = n; i-- > 0;) value = value << 8 | static_cast<unsigned char>(m_data[at + i]);
        return value;
    }
    std::string m_data;
};

// Where a PE file's headers are: its section table and data directories.
struct PeLayout {
    std::uint32_t sections = 0;
    std::size_t sectionTable = 0;
    std::size_t directories = 0;

    // Follows the offset at 0x3C to the signature, then reads the 20-byte file header behind it:
    // the section count at 2, the optional header's size at 16. A field that lies outside the file
    // gives no layout at all, so callers need only test the result.
    static std::optional<PeLayout> Of(const Bytes& pe) {
        auto peAt = pe.U32(0x3C);
        if (!peAt || pe.U32(*peAt) != 0x00004550u) return std::nullopt;  // "PE\0\0"
        std::size_t file = *peAt + 4;
        auto sections = pe.U16(file + 2);
        auto optionalSize = pe.U16(file + 16);
        std::size_t optional = file + 20;
        auto magic = pe.U16(optional);
        if (!sections || !optionalSize || !magic) return std::nullopt;
        // The section table starts where the optional header ends; the directories lie inside that
        // header, further in for PE32+ (0x20B). With the signature at 0x80 the optional header is
        // at 0x98; a size of 0xF0 then puts the section table at 0x188 and the PE32+ directories
        // at 0x108.
        return PeLayout{*sections, optional + *optionalSize, optional + (*magic == 0x20B ? 112 : 96)};
    }

    // The RVA of data directory i (0 the exports, 1 the imports); nothing when empty.
    std::optional<std::uint32_t> Directory(const Bytes& pe, std::size_t i) const {
        // An entry is 8 bytes, the RVA and then a size, which is not read.
        auto rva = pe.U32(directories + 8 * i);
        if (!rva || *rva == 0) return std::nullopt;
        return rva;
    }

    // The file offset of an RVA, through the section that holds it.
    std::optional<std::size_t> Offset(const Bytes& pe, std::uint32_t rva) const {
        for (std::uint32_t i = 0; i < sections; ++i) {
            std::size_t s = sectionTable + 40 * i;
            // Within a 40-byte section header: virtual size, RVA, size in the file, offset in the
            // file.
            auto size = pe.U32(s + 8), address = pe.U32(s + 12), raw = pe.U32(s + 16), pointer = pe.U32(s + 20);
            if (!size || !address || !raw || !pointer) return std::nullopt;
            std::uint32_t extent = *size > *raw ? *size : *raw;
            // The test on the address comes first so that the unsigned subtraction cannot wrap.
            // For a section at RVA 0x2000 stored at 0x600, RVA 0x2010 becomes offset 0x610.
            if (rva >= *address && rva - *address < extent) return *pointer + (rva - *address);
        }
        return std::nullopt;
    }

    // Takes an optional so that a failed U32 read can be passed straight in and comes out as
    // nothing.
    std::optional<std::string> TextAt(const Bytes& pe, std::optional<std::uint32_t> rva) const {
        auto at = rva ? Offset(pe, *rva) : std::nullopt;
        return at ? pe.Text(*at) : std::nullopt;
    }
};

// The names in a PE file's import table.
std::vector<std::string> ImportedLibraries(const Bytes& pe) {
    std::vector<std::string> names;
    const std::optional<PeLayout> layout = PeLayout::Of(pe);
    auto importRva = layout ? layout->Directory(pe, 1) : std::nullopt;
    auto descriptor = importRva ? layout->Offset(pe, *importRva) : std::nullopt;
    // Import descriptors are 20 bytes each with the name's RVA at 12, and a zero there ends the
    // list. The cap bounds the walk when a malformed table has no such end.
    for (std::size_t at = descriptor ? *descriptor : 0; descriptor && names.size() < 1000; at += 20) {
        auto nameRva = pe.U32(at + 12);
        if (!nameRva || *nameRva == 0) break;
        auto name = layout->TextAt(pe, nameRva);
        // An unreadable name ends the walk, but the names before it are still returned.
        if (!name) break;
        names.push_back(*name);
    }
    return names;
}

Bytes ReadWhole(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return Bytes(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
}

// The imports of `file` that cannot be found, and those of the libraries
// it finds in `folder` (a vendor's own DLLs beside its SDK), each once.
void CollectMissing(const std::filesystem::path& file, const std::filesystem::path& folder, const std::string& neededBy,
                    std::vector<std::wstring>& seen, std::vector<std::string>& missing) {
    for (const std::string& name : ImportedLibraries(ReadWhole(file))) {
        std::wstring wide = Widen(name, CP_ACP);
        // Lower case makes "KERNEL32.dll" and "kernel32.dll" one entry in `seen`.
        CharLowerW(wide.data());
        if (std::find(seen.begin(), seen.end(), wide) != seen.end()) continue;
        // Noted before the recursion below: two libraries that import each other would otherwise
        // recurse without end.
        seen.push_back(wide);
        std::error_code ec;
        // A library already loaded in this process counts as found, and its own imports are not
        // followed.
        if (GetModuleHandleW(wide.c_str())) continue;
        if (std::filesystem::is_regular_file(folder / wide, ec)) {
            // Only libraries in `folder` are descended into; the name passed on becomes the
            // "needed by" of whatever they lack.
            CollectMissing(folder / wide, folder, Narrow(wide, CP_UTF8), seen, missing);
            continue;
        }
        // Found where the system looks for it (system folders, PATH)?
        HMODULE data = LoadLibraryExW(wide.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
        // Mapped as a data file, the library runs no code and its imports are not resolved, so
        // this tests only that it can be found.
        if (data) {
            FreeLibrary(data);
            continue;
        }
        // A direct import is listed as "b.dll", one needed through a.dll as "b.dll (needed by
        // a.dll)".
        missing.push_back(Narrow(wide, CP_UTF8) + (neededBy.empty() ? "" : " (needed by " + neededBy + ")"));
    }
}

}  // namespace

std::vector<std::string> MissingDependencies(const std::string& path) {
    std::filesystem::path file = std::filesystem::u8path(path);
    std::vector<std::wstring> seen;
    std::vector<std::string> missing;
    // The empty name marks the file's own imports. A file that cannot be read or is not a PE file
    // has no import names, so it too gives an empty list.
    CollectMissing(file, file.parent_path(), "", seen, missing);
    return missing;
}

std::vector<std::string> ExportedNames(const std::string& path) {
    std::vector<std::string> names;
    const Bytes pe = ReadWhole(std::filesystem::u8path(path));
    const std::optional<PeLayout> layout = PeLayout::Of(pe);
    auto exportRva = layout ? layout->Directory(pe, 0) : std::nullopt;
    auto table = exportRva ? layout->Offset(pe, *exportRva) : std::nullopt;
    if (!table) return names;
    // The export directory: the number of names at 24, their RVAs' array at 32.
    auto count = pe.U32(*table + 24);
    auto namesRva = pe.U32(*table + 32);
    auto array = namesRva ? layout->Offset(pe, *namesRva) : std::nullopt;
    // Each array entry is a 4-byte RVA of a name. Functions exported by ordinal alone have no
    // entry here and are not listed. The fixed cap bounds the loop when the count is malformed.
    for (std::uint32_t i = 0; count && array && i < *count && i < 100000; ++i) {
        auto name = layout->TextAt(pe, pe.U32(*array + 4 * std::size_t{i}));
        if (!name) break;
        names.push_back(*name);
    }
    return names;
}

std::string FileVersion(const std::string& path) {
    std::wstring file = Widen(path, CP_UTF8);
    DWORD ignored = 0;
    DWORD size = GetFileVersionInfoSizeW(file.c_str(), &ignored);
    // Without a version resource the mark in the file's bytes is tried; a resource that is there
    // but cannot be read gives "" instead.
    if (size == 0) return VersionMark(path);
    std::string data(size, '\0');
    if (!GetFileVersionInfoW(file.c_str(), 0, size, data.data())) return "";
    VS_FIXEDFILEINFO* info = nullptr;
    UINT length = 0;
    // `info` is set to point into `data`, which must therefore outlive its use.
    if (!VerQueryValueW(data.data(), L"\\", reinterpret_cast<void**>(&info), &length) || !info ||
        length < sizeof *info) {
        return "";
    }
    unsigned parts[4] = {HIWORD(info->dwFileVersionMS), LOWORD(info->dwFileVersionMS), HIWORD(info->dwFileVersionLS),
                         LOWORD(info->dwFileVersionLS)};
    std::string version = std::to_string(parts[0]) + "." + std::to_string(parts[1]) + "." + std::to_string(parts[2]);
    if (parts[3] != 0) version += "." + std::to_string(parts[3]);
    return version;
}

}  // namespace os
