// Sends the process's standard error (the system handle el writes to) into
// a file while the object lives.
#ifndef EL_TEST_STDERR_CAPTURE_H
#define EL_TEST_STDERR_CAPTURE_H

#include <string>

class StderrCapture {
public:
    explicit StderrCapture(std::string file);
    ~StderrCapture();
    StderrCapture(const StderrCapture&) = delete;
    StderrCapture& operator=(const StderrCapture&) = delete;

    // Ends the capture (if still on) and returns what was written.
    std::string Finish();

private:
    std::string m_file;
    bool m_active = false;
#ifdef _WIN32
    void* m_saved = nullptr;
    void* m_handle = nullptr;
#else
    int m_saved = -1;
#endif
};

#endif
