// Files, folders and the environment for the termb tests (ASCII paths).
#ifndef TESTS_TERMB_FILES_H
#define TESTS_TERMB_FILES_H

#include <optional>
#include <string>
#include <vector>

namespace termb_test {

// A new empty folder under the system's temporary folder; removed with
// everything in it when destroyed.
class ScratchDir {
public:
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    const std::string& path() const { return m_path; }  // no trailing separator
    std::string file(const std::string& name) const;

private:
    std::string m_path;
};

// Sets (nullopt: removes) a variable of this process's environment; puts
// back what was there when destroyed.
class EnvVar {
public:
    EnvVar(const char* name, const std::optional<std::string>& value);
    ~EnvVar();
    EnvVar(const EnvVar&) = delete;
    EnvVar& operator=(const EnvVar&) = delete;

private:
    std::string m_name;
    std::optional<std::string> m_previous;
};

std::optional<std::vector<unsigned char>> readBytes(const std::string& path);
void writeText(const std::string& path, const std::string& text);
void copyFile(const std::string& from, const std::string& to);
bool exists(const std::string& path);
// JSON text of a path: backslashes and quotes escaped.
std::string jsonString(const std::string& text);

}  // namespace termb_test

#endif
