#include <dlfcn.h>

#include "module_folder.h"

namespace module_folder {

std::optional<std::string> FolderOf(const void* address) {
    Dl_info info{};
    if (!dladdr(address, &info) || !info.dli_fname) return std::nullopt;
    const std::string path = info.dli_fname;
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

}  // namespace module_folder
