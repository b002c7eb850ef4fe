// What a library file says about itself, read without loading it: the
// libraries it needs that cannot be found, and its version. For telling why
// a library does not load and which one it is (the tool's doctor). Paths
// are UTF-8.
#ifndef OS_LIBRARY_PROBE_H
#define OS_LIBRARY_PROBE_H

#include <string>
#include <vector>

namespace os {

// The libraries a library file imports that cannot be found from its
// folder, also those imported by the libraries it finds there ("b.dll
// (needed by a.dll)"): Windows reads the files' import tables, since the
// system's reason ("module not found") names none. Empty on POSIX, where
// dlerror names the missing file itself.
std::vector<std::string> MissingDependencies(const std::string& path);

// The names a library file exports, from its export table, read without
// loading it: on Windows a PE file of either bitness (so also one that this
// process cannot load). Empty on POSIX, and for a file that is not a library.
std::vector<std::string> ExportedNames(const std::string& path);

// The version a library file carries ("1.0.0"): its version resource on
// Windows, else its what(1) mark (VersionMark). Empty when it carries none.
std::string FileVersion(const std::string& path);

// The version in a file's first what(1) mark, "@(#)name version": its last
// word. Empty when there is none.
std::string VersionMark(const std::string& path);

// The bitness of a library file's code as its header gives it, 32 or 64
// (PE's optional header, ELF's class; either on any system); 0 when it is
// neither. A process loads only libraries of its own bitness.
int LibraryBits(const std::string& path);

}  // namespace os

#endif
