#include "stderr_capture.h"

#include <stdexcept>
#include <utility>

#include "platform_util.h"
#include "stage.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

StderrCapture::StderrCapture(std::string file) : file_(std::move(file)) {
#ifdef _WIN32
    handle_ = CreateFileA(file_.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, CREATE_ALWAYS,
                          FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle_ == INVALID_HANDLE_VALUE) {
        throw std::runtime_error("cannot create " + file_);
    }
    saved_ = GetStdHandle(STD_ERROR_HANDLE);
    SetStdHandle(STD_ERROR_HANDLE, handle_);
#else
    const int fd = ::open(file_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        throw std::runtime_error("cannot create " + file_);
    }
    saved_ = ::dup(STDERR_FILENO);
    ::dup2(fd, STDERR_FILENO);
    ::close(fd);
#endif
    active_ = true;
}

StderrCapture::~StderrCapture() { finish(); }

std::string StderrCapture::finish() {
    if (active_) {
        active_ = false;
#ifdef _WIN32
        SetStdHandle(STD_ERROR_HANDLE, saved_);
        CloseHandle(handle_);
#else
        ::dup2(saved_, STDERR_FILENO);
        ::close(saved_);
#endif
    }
    return support::ReadFile(support::FromAnsi(file_));
}
