// A fresh copy of el, loaded from a folder of its own: a new instance that
// reads its settings at its first line, as a host's el does, and whose
// default log place is that folder. Set the environment before the first
// line.
#ifndef EL_TEST_FRESH_EL_H
#define EL_TEST_FRESH_EL_H

#include <string>
#include <vector>

#include "el/el_api.h"
#include "host_lib.h"
#include "stage.h"

class FreshEl {
public:
    FreshEl();
    FreshEl(const FreshEl&) = delete;
    FreshEl& operator=(const FreshEl&) = delete;

    bool Ok() const { return write != nullptr && getLogPath != nullptr; }
    const std::string& Dir() const { return m_dir.path(); }  // UTF-8
    // Where el says it writes (elGetLogPath), checked against the size query.
    std::string LogPath() const;

    int(EL_CALL* write)(int level, const char* format, ...) = nullptr;
    int(EL_CALL* getLogPath)(char* path, int size) = nullptr;

private:
    support::TempDir m_dir;
    support::Library m_lib;  // unloaded before its folder goes
};

// Runs a program of bin/ with args and waits for it; its exit status, or -1.
// It inherits this process's environment.
int RunBinProgram(const std::string& name, const std::vector<std::string>& args);

#endif
