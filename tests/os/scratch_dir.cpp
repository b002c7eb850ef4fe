/*
 * Builds a folder name from a clock reading and a process-wide counter, so two objects made within
 * one tick still differ.
 */
#include "scratch_dir.h"

#include <atomic>
#include <chrono>
#include <fstream>

ScratchDir::ScratchDir() {
    static std::atomic<unsigned> count{0};
    const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    m_dir = std::filesystem::temp_directory_path() /
            ("os_test_" + std::to_string(stamp) + "_" + std::to_string(count.fetch_add(1)));
    std::filesystem::create_directories(m_dir);
}

ScratchDir::~ScratchDir() {
    // With an error code, a failed removal does not throw from the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(m_dir, ignored);
}

std::string ScratchDir::Write(const std::string& name, const std::string& bytes) const {
    const std::string path = Path(name);
    // The temporary stream closes at the semicolon, before the path is returned.
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}
