// Facts about the machine that decide how a read turns out, for
// `idcard doctor`: whether a file can be written, and the ANSI code page.
#ifndef IDCARD_SYSTEM_CHECKS_H
#define IDCARD_SYSTEM_CHECKS_H

#include <optional>
#include <string>

namespace idcard {

// Why lines cannot be appended to the file (UTF-8 path), in the system's
// words; nothing when they can. The file is created when missing (as the
// log writer would create it) and removed again.
std::optional<std::string> AppendProblem(const std::string& path);

// The ANSI code page (GetACP); nothing on systems without one, where the
// library's texts are UTF-8.
std::optional<unsigned> AnsiCodePage();

}  // namespace idcard

#endif
