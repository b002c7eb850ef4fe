// Loading by UTF-8 path and finding a loaded library's file. Apart from
// library_posix.cpp so that a library that only loads by its narrow path
// links none of it.
#include <dlfcn.h>
#include <link.h>

#include "os/library.h"

namespace os {

// The narrow encoding is UTF-8 here.
Library Library::LoadUtf8(const std::string& path) { return Load(path.c_str()); }

std::string Library::ErrorTextUtf8() const { return ErrorText(); }

std::string LoadedLibraryPath(const std::string& fileName) {
    // RTLD_NOLOAD finds the copy this process already has, under the name
    // it was linked with; its link map names the file it came from.
    void* handle = dlopen(fileName.c_str(), RTLD_LAZY | RTLD_NOLOAD);
    if (!handle) return "";
    std::string path;
    link_map* map = nullptr;
    if (dlinfo(handle, RTLD_DI_LINKMAP, &map) == 0 && map && map->l_name) path = map->l_name;
    dlclose(handle);
    return path;
}

}  // namespace os
