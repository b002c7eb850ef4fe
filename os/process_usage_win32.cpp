/*
 * Measures this process's private memory, threads, handles and GDI objects, and finds and kills
 * its direct children by executable name. SampleUsage runs the counting helpers and fills a Usage,
 * which Describe turns into text. Handles asks the documented call first and falls back to walking
 * the system's handle table. Helpers that cannot get their snapshot or table give -1 rather than a
 * count. ChildProcesses yields ids for KillProcess, which opens and closes its own handle for
 * each.
 */
#include <windows.h>
#include <tlhelp32.h>
#include <winternl.h>

#include <cwchar>
#include <string>
#include <vector>

#include "os/process_usage.h"

namespace os {

namespace {

// Committed private memory, summed over the address space. Under Wine the
// figures of GetProcessMemoryInfo do not move; this one does, and on
// Windows it is what "private bytes" counts.
long long PrivateKb() {
    long long bytes = 0;
    MEMORY_BASIC_INFORMATION region{};
    const char* at = nullptr;
    // Starts at address null and goes region by region; past the last user address VirtualQuery
    // returns 0, which ends the loop.
    while (VirtualQuery(at, &region, sizeof region) == sizeof region) {
        if (region.State == MEM_COMMIT && region.Type == MEM_PRIVATE)
            bytes += static_cast<long long>(region.RegionSize);
        const char* next = static_cast<const char*>(region.BaseAddress) + region.RegionSize;
        // Stops if the address would not advance, as on a wrap-around, so the walk cannot loop
        // forever.
        if (next <= at) break;
        at = next;
    }
    return bytes / 1024;
}

int ThreadsOfThisProcess() {
    // A thread snapshot covers the whole system whatever process id is passed, hence the owner
    // check in the loop.
    HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snap == INVALID_HANDLE_VALUE) return -1;
    const DWORD self = GetCurrentProcessId();
    int n = 0;
    THREADENTRY32 entry{};
    // Thread32First fails unless dwSize is set beforehand.
    entry.dwSize = sizeof entry;
    for (BOOL ok = Thread32First(snap, &entry); ok; ok = Thread32Next(snap, &entry)) {
        if (entry.th32OwnerProcessID == self) ++n;
    }
    CloseHandle(snap);
    return n;
}

// The system's handle table (SystemHandleInformation), for Wine, whose
// GetProcessHandleCount says 0.
struct HandleEntry {
    ULONG ownerPid;
    BYTE objectType;
    BYTE flags;
    USHORT value;
    PVOID object;
    ULONG access;
};
// The table is a count followed by that many entries; the array of one only marks where they
// begin, and indexing runs on into the query's buffer.
struct HandleTable {
    ULONG count;
    HandleEntry entries[1];
};

int HandlesInSystemTable() {
    using Query = NTSTATUS(NTAPI*)(ULONG, PVOID, ULONG, PULONG);
    // GetModuleHandleA adds no reference, so there is nothing to free afterwards.
    HMODULE ntdll = GetModuleHandleA("ntdll.dll");
    auto query =
        ntdll ? reinterpret_cast<Query>(reinterpret_cast<void*>(GetProcAddress(ntdll, "NtQuerySystemInformation")))
              : nullptr;
    if (!query) return -1;
    constexpr ULONG kSystemHandleInformation = 16;
    constexpr NTSTATUS kInfoLengthMismatch = static_cast<NTSTATUS>(0xC0000004L);
    std::vector<char> buf(1 << 20);
    NTSTATUS status;
    ULONG needed = 0;
    while ((status = query(kSystemHandleInformation, buf.data(), static_cast<ULONG>(buf.size()), &needed)) ==
           kInfoLengthMismatch) {
        // The table's size varies with what the whole system has open, so the buffer grows from 1
        // MiB to 2, 4 and so on until the query fits. Other errors leave the loop and give -1.
        buf.resize(buf.size() * 2);
    }
    if (status != 0) return -1;
    const auto* table = reinterpret_cast<const HandleTable*>(buf.data());
    const DWORD self = GetCurrentProcessId();
    int n = 0;
    for (ULONG i = 0; i < table->count; ++i) n += table->entries[i].ownerPid == self ? 1 : 0;
    return n;
}

int Handles() {
    DWORD count = 0;
    // A running process has handles, so a count of 0 is taken as no answer, not as a figure.
    if (GetProcessHandleCount(GetCurrentProcess(), &count) && count > 0) return static_cast<int>(count);
    return HandlesInSystemTable();
}

}  // namespace

Usage SampleUsage() {
    // The first snapshot and system query of the process open handles of
    // their own that stay; a throw-away round first keeps them out.
    static const bool primed = (ThreadsOfThisProcess(), HandlesInSystemTable(), true);
    (void)primed;
    Usage u;
    u.memoryKb = PrivateKb();
    u.threads = ThreadsOfThisProcess();
    // The thread snapshot is closed by now, so its handle is not counted here.
    u.handles = Handles();
    // GetGuiResources gives 0 both on failure and when there are no GDI objects.
    u.gdiObjects = static_cast<int>(GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS));
    return u;
}

std::string Describe(const Usage& u) {
    return "private " + std::to_string(u.memoryKb) + " kB, threads " + std::to_string(u.threads) + ", handles " +
           std::to_string(u.handles) + ", gdi objects " + std::to_string(u.gdiObjects);
}

std::vector<unsigned long> ChildProcesses(const std::string& fileName) {
    std::vector<unsigned long> ids;
    HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snap == INVALID_HANDLE_VALUE) return ids;
    const std::wstring wanted(fileName.begin(), fileName.end());  // an ASCII name
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32FirstW(snap, &entry); more; more = Process32NextW(snap, &entry)) {
        // The whole file name is compared, extension included and case ignored: "Tool.exe" finds
        // "tool.exe", but "tool" does not.
        if (entry.th32ParentProcessID == GetCurrentProcessId() && _wcsicmp(entry.szExeFile, wanted.c_str()) == 0) {
            ids.push_back(entry.th32ProcessID);
        }
    }
    CloseHandle(snap);
    return ids;
}

bool KillProcess(unsigned long id) {
    HANDLE process = OpenProcess(PROCESS_TERMINATE, FALSE, id);
    // Also the result when the id names no process or access is refused.
    if (!process) return false;
    // The child's exit code becomes 1. Termination is only started here, so the process may still
    // exist briefly after a true result.
    const bool killed = TerminateProcess(process, 1) != 0;
    CloseHandle(process);
    return killed;
}

}  // namespace os
