// Where a loaded library's own file lies: the one way that recogn, el and
// the simulated SDK each find their folder (for the SDK, the log file and
// the scenario file that sit beside them). Linked into each of them.
#ifndef MODULE_FOLDER_H
#define MODULE_FOLDER_H

#include <optional>
#include <string>

namespace module_folder {

// The folder of the library or program whose code or data holds `address`,
// with its trailing separator, in the ANSI code page on Windows (the bytes
// that the narrow file functions take). Empty when its file name has no
// folder part; nothing when the system cannot say.
std::optional<std::string> FolderOf(const void* address);

}  // namespace module_folder

#endif
