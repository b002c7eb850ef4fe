// POSIX side of the module layer.
#include <dlfcn.h>

#include <fstream>
#include <iterator>
#include <utility>

#include "module.h"

namespace idcard {

Module::Module(const std::string& path) {
    dlerror();
    m_handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!m_handle) {
        const char* why = dlerror();
        m_error = why ? why : "dlopen failed";
    }
}

Module::~Module() {
    if (m_handle) dlclose(m_handle);
}

Module::Module(Module&& other) noexcept
    : m_handle(std::exchange(other.m_handle, nullptr)), m_error(std::move(other.m_error)) {}

Module& Module::operator=(Module&& other) noexcept {
    if (this != &other) {
        if (m_handle) dlclose(m_handle);
        m_handle = std::exchange(other.m_handle, nullptr);
        m_error = std::move(other.m_error);
    }
    return *this;
}

void* Module::Symbol(const char* name) const {
    return m_handle ? dlsym(m_handle, name) : nullptr;
}

std::vector<std::string> MissingDependencies(const std::string&) {
    return {};
}

std::string FileVersion(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // "@(#)recogn 1.0.0": the version is the last word before the NUL.
    auto mark = bytes.find("@(#)");
    if (mark == std::string::npos) return "";
    auto end = bytes.find('\0', mark);
    std::string text = bytes.substr(mark + 4, end == std::string::npos ? std::string::npos : end - mark - 4);
    auto space = text.rfind(' ');
    return space == std::string::npos ? text : text.substr(space + 1);
}

}  // namespace idcard
