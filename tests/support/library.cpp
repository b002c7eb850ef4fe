#include "library.h"

#include <stdexcept>
#include <utility>

#include "os/library.h"
#include "platform_util.h"

namespace support {

Library::Library(const std::string& path) : m_path(path), m_lib(os::Library::Load(ToAnsi(path).c_str())) {
    if (!m_lib) m_error = "cannot load " + path + ": " + m_lib.ErrorText();
}

Library Library::Open(const std::string& path) {
    Library lib(path);
    if (!lib.ok()) throw std::runtime_error(lib.Error());
    return lib;
}

void* Library::RequiredSymbol(const char* name) const {
    void* symbol = Symbol(name);
    if (!symbol) throw std::runtime_error(m_path + " has no " + name);
    return symbol;
}

}  // namespace support
