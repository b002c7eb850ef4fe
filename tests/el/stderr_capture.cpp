/*
 * Swaps the process's standard error for a file on construction and puts it back in Finish, which
 * the destructor also calls. The swap is process-wide, so output of other threads lands in the
 * file too.
 */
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

StderrCapture::StderrCapture(std::string file) : m_file(std::move(file)) {
#ifdef _WIN32
    m_handle = CreateFileA(m_file.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (m_handle == INVALID_HANDLE_VALUE) {
        throw std::runtime_error("cannot create " + m_file);
    }
    // This handle is borrowed, not duplicated, so Finish restores it without closing it.
    m_saved = GetStdHandle(STD_ERROR_HANDLE);
    SetStdHandle(STD_ERROR_HANDLE, m_handle);
#else
    const int fd = ::open(m_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        throw std::runtime_error("cannot create " + m_file);
    }
    m_saved = ::dup(STDERR_FILENO);
    ::dup2(fd, STDERR_FILENO);
    ::close(fd);
#endif
    m_active = true;
}

StderrCapture::~StderrCapture() { Finish(); }

std::string StderrCapture::Finish() {
    // The flag makes a second call, such as the destructor's after an explicit one, skip the
    // restore and only read the file again.
    if (m_active) {
        m_active = false;
#ifdef _WIN32
        SetStdHandle(STD_ERROR_HANDLE, m_saved);
        CloseHandle(m_handle);
#else
        ::dup2(m_saved, STDERR_FILENO);
        ::close(m_saved);
#endif
    }
    return support::ReadFile(support::FromAnsi(m_file));
}
