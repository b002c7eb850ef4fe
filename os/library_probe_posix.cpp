/*
 * Gives empty lists for dependencies and exports, and takes the version from the file's mark.
 */
#include "os/library_probe.h"

namespace os {

std::vector<std::string> MissingDependencies(const std::string&) { return {}; }

std::vector<std::string> ExportedNames(const std::string&) { return {}; }

std::string FileVersion(const std::string& path) { return VersionMark(path); }

}  // namespace os
