#include "log_capture.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>

#include "platform_util.h"
#include "recogn_log_lines.h"
#include "stage.h"

namespace support {

const std::string& LogCapture::path() {
    static TempDir dir;  // removed at exit
    static const std::string file = [] {
        const std::string name = dir.File("el.log");
        SetEnv("EL_LOG", ToAnsi(name).c_str());
        SetEnv("EL_LOG_MAX_BYTES", "4611686018427387904");
        return name;
    }();
    return file;
}

LogCapture::LogCapture() {
    std::error_code ec;
    const auto size = std::filesystem::file_size(std::filesystem::u8path(path()), ec);
    m_start = ec ? 0 : static_cast<std::uint64_t>(size);
}

std::vector<std::string> LogCapture::Entries() const {
    std::vector<std::string> entries = AllEntries();
    if (!OtherBitnessSdkBin()) return entries;
    const std::string bitness = RecognLine("WARN", recogn_log::kSdkOtherBitness);
    const std::string chosen = RecognLine("INFO", recogn_log::kHelperChosen, "32-bit, recogn_helper.exe");
    entries.erase(std::remove_if(entries.begin(), entries.end(),
                                 [&](const std::string& e) { return e.rfind(bitness, 0) == 0 || e == chosen; }),
                  entries.end());
    return entries;
}

std::vector<std::string> LogCapture::AllEntries() const {
    // "2026-12-23 14:20:01.123 INFO 12345 text"
    static const std::regex line(R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} (\S+) \d+ (.*)$)");
    std::vector<std::string> entries;
    std::ifstream in(std::filesystem::u8path(path()), std::ios::binary);
    in.seekg(static_cast<std::streamoff>(m_start));
    std::string text;
    std::size_t index = 0;
    while (std::getline(in, text)) {
        if (!text.empty() && text.back() == '\r') text.pop_back();
        std::smatch m;
        std::string entry = std::regex_match(text, m, line) ? m[1].str() + " " + m[2].str() : "BADLINE " + text;
        if (index++ >= m_skip) entries.push_back(entry);
    }
    return entries;
}

std::vector<std::string> LogCapture::Matching(const std::string& needle) const {
    std::vector<std::string> out;
    for (const std::string& e : Entries()) {
        if (e.find(needle) != std::string::npos) out.push_back(e);
    }
    return out;
}

void LogCapture::Clear() { m_skip += AllEntries().size(); }

}  // namespace support
