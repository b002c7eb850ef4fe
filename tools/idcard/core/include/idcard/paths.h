// Paths as the tool shows them: without the "bin/../" that a run path or a
// caller's relative path leaves in them.
#ifndef IDCARD_PATHS_H
#define IDCARD_PATHS_H

#include <string>

namespace idcard {

// The path (UTF-8) without "." and ".." components, naming the same file.
// Where a ".." follows a link, taking both away could name another file:
// then the link is resolved. A path without such components comes back as
// it was.
std::string NormalPath(const std::string& utf8);

}  // namespace idcard

#endif
