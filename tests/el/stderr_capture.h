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
    std::string finish();

private:
    std::string file_;
    bool active_ = false;
#ifdef _WIN32
    void* saved_ = nullptr;
    void* handle_ = nullptr;
#else
    int saved_ = -1;
#endif
};

#endif
