// Loading by UTF-8 path and finding a loaded library's file. Apart from
// library_posix.cpp so that a library that only loads by its narrow path
// links none of it.
#include <dlfcn.h>
#include <link.h>

#include <cstddef>
#include <string>

#include "os/library.h"

namespace os {

// The narrow encoding is UTF-8 here.
Library Library::LoadUtf8(const std::string& path) { return Load(path.c_str()); }

std::string Library::ErrorTextUtf8() const { return ErrorText(); }

namespace {

struct Search {
    const std::string* fileName;
    std::string path;
};

// The file name, or a versioned name of it: "libel.so" is loaded as
// "libel.so.1" when it was linked by its SONAME.
bool NamesFile(const std::string& path, const std::string& fileName) {
    const std::string::size_type slash = path.rfind('/');
    const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    return base == fileName || (base.size() > fileName.size() && base.compare(0, fileName.size(), fileName) == 0 &&
                                base[fileName.size()] == '.');
}

}  // namespace

std::string LoadedLibraryPath(const std::string& fileName) {
    // The link map names the file each loaded object came from, under the
    // name it was linked or loaded by.
    Search search{&fileName, {}};
    dl_iterate_phdr(
        [](dl_phdr_info* info, std::size_t, void* data) {
            auto* s = static_cast<Search*>(data);
            if (!info->dlpi_name || !NamesFile(info->dlpi_name, *s->fileName)) return 0;
            s->path = info->dlpi_name;
            return 1;
        },
        &search);
    return search.path;
}

}  // namespace os
