// The fuzz process's scratch folder, <$TMPDIR or /tmp>/recogn-fuzz-<pid>/,
// removed at exit. Whatever a fuzz input says, files are only written here.
#ifndef FUZZ_SANDBOX_H
#define FUZZ_SANDBOX_H

#include <string>
#include <string_view>

namespace fuzz {

class Sandbox {
public:
    static Sandbox& Instance();
    ~Sandbox();
    Sandbox(const Sandbox&) = delete;
    Sandbox& operator=(const Sandbox&) = delete;

    // With its trailing '/'.
    const std::string& Root() const { return m_root; }

    // The folder a scenario's tempDir text stands for: under Root()/sdk/,
    // the text with its letters, digits and '/' kept and every other byte
    // turned into '_' (so of the same length, and never "..").
    std::string SdkDir(std::string_view text) const;
    // Removes every folder SdkDir named, with what is in them.
    void ClearSdkDirs() const;

private:
    Sandbox();
    std::string m_root;
};

// Points el's log at a small file in the sandbox, unless EL_LOG is set by
// hand: entries are formatted and written in full (el takes no device such
// as /dev/null), and rotation keeps the file below 1 MiB. Before el's first
// line, which is when it reads its settings.
void LogIntoSandbox();

// Writes bytes to path, replacing the file; false when it cannot.
bool WriteFile(const std::string& path, std::string_view bytes);

}  // namespace fuzz

#endif
