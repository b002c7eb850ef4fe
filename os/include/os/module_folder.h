// Where a loaded library's own file lies: the one way that recogn, el, the
// simulated SDK and the test programs each find their folder (for the SDK,
// the log file and the scenario file that sit beside them).
#ifndef OS_MODULE_FOLDER_H
#define OS_MODULE_FOLDER_H

#include <optional>
#include <string>

namespace os {

// The folder of the library or program whose code or data holds `address`,
// with its trailing separator, in the ANSI code page on Windows (the bytes
// that the narrow file functions take). Empty when its file name has no
// folder part; nothing when the system cannot say.
std::optional<std::string> FolderOf(const void* address);

// The same, always as a full path: where the loader knows the library by
// the relative name it was loaded with ("./librecogn.so"), the kernel's map
// of this process names its file in full. Nothing when neither can.
std::optional<std::string> FullFolderOf(const void* address);

// The same for the running program's own file.
std::optional<std::string> ProgramFolder();

}  // namespace os

#endif
