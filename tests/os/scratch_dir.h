// A fresh folder for one test, removed with everything in it afterwards.
// Its path is ASCII, so it reads the same in every narrow encoding.
#ifndef TESTS_OS_SCRATCH_DIR_H
#define TESTS_OS_SCRATCH_DIR_H

#include <filesystem>
#include <string>

class ScratchDir {
public:
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    // A path inside it, as the layer's narrow calls take it.
    std::string Path(const std::string& name) const { return (m_dir / name).string(); }
    // The same as UTF-8, for the calls that take UTF-8 paths; name is UTF-8.
    std::string Utf8Path(const std::string& name) const { return (m_dir / std::filesystem::u8path(name)).u8string(); }
    // Writes a file of these bytes there; returns its path.
    std::string Write(const std::string& name, const std::string& bytes) const;

private:
    std::filesystem::path m_dir;
};

#endif
