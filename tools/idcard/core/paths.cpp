#include "idcard/paths.h"

#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace idcard {

std::string NormalPath(const std::string& utf8) {
    if (utf8.empty()) return utf8;
    const fs::path path = fs::u8path(utf8);
    fs::path normal = path.lexically_normal();
    if (normal == path) return utf8;
    // lexically_normal leaves a trailing separator for "a/b/.."; the path
    // names the folder either way.
    if (!normal.has_filename() && normal.has_parent_path() && normal != normal.root_path()) {
        normal = normal.parent_path();
    }
    // The lexical answer, unless a link makes it another file than the
    // system's own reading of the path.
    std::error_code pathError;
    std::error_code normalError;
    fs::path resolved = fs::weakly_canonical(path, pathError);
    fs::path resolvedNormal = fs::weakly_canonical(normal, normalError);
    if (pathError || normalError || resolved == resolvedNormal) return normal.u8string();
    return resolved.u8string();
}

}  // namespace idcard
