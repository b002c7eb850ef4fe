// Processes on Windows: CreateProcessW with the application name given (no
// search of the current folder or PATH), no window, and only the child's
// two pipe ends and standard error inherited (PROC_THREAD_ATTRIBUTE_HANDLE_LIST).
// The child runs in a job object of its own that kills it when the job's
// one handle, ours, closes: also when this process dies.
// The pipes are named pipes whose ends in this process are overlapped, so
// every read and write waits with a deadline and is cancelled when it
// passes; the child's ends are ordinary synchronous handles.
#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <cwchar>

#include "os/process.h"
#include "os/text.h"
#include "process_common.h"

namespace os {

namespace {

// A handle of ours: closed when its owner goes.
class Handle {
public:
    Handle() = default;
    explicit Handle(HANDLE handle) noexcept : m_handle(handle == INVALID_HANDLE_VALUE ? nullptr : handle) {}
    Handle(Handle&& other) noexcept : m_handle(std::exchange(other.m_handle, nullptr)) {}
    Handle& operator=(Handle&& other) noexcept {
        if (this != &other) {
            Reset();
            m_handle = std::exchange(other.m_handle, nullptr);
        }
        return *this;
    }
    ~Handle() { Reset(); }
    HANDLE Get() const noexcept { return m_handle; }
    void Reset() noexcept {
        if (m_handle) CloseHandle(m_handle);
        m_handle = nullptr;
    }

private:
    HANDLE m_handle = nullptr;
};

// UTF-8 to UTF-16; nothing for bytes that are not UTF-8.
std::optional<std::wstring> Utf8ToWide(const std::string& text) {
    if (text.empty()) return std::wstring();
    const int size = static_cast<int>(text.size());
    const int n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), size, nullptr, 0);
    if (n <= 0) return std::nullopt;
    std::wstring out(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), size, out.data(), n);
    return out;
}

bool IsEnd(DWORD error) {
    return error == ERROR_BROKEN_PIPE || error == ERROR_NO_DATA || error == ERROR_PIPE_NOT_CONNECTED;
}

// One argument as the C runtime's parser splits it back out: quoted when
// empty or holding blanks or quotes; inside quotes, backslashes double
// before a quote (which is escaped) and before the closing quote.
void AppendQuoted(std::wstring& line, const std::wstring& argument) {
    if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
        line += argument;
        return;
    }
    line += L'"';
    std::size_t backslashes = 0;
    for (wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        if (c == L'"') {
            line.append(backslashes * 2 + 1, L'\\');
        } else {
            line.append(backslashes, L'\\');
        }
        backslashes = 0;
        line += c;
    }
    line.append(backslashes * 2, L'\\');
    line += L'"';
}

bool IsFullPath(const std::wstring& path) {
    const bool drive =
        path.size() >= 3 && iswalpha(path[0]) && path[1] == L':' && (path[2] == L'\\' || path[2] == L'/');
    const bool unc = path.size() >= 3 && (path[0] == L'\\' || path[0] == L'/') && (path[1] == L'\\' || path[1] == L'/');
    return drive || unc;
}

int CompareNames(const std::wstring& a, const std::wstring& b) {
    const auto nameOf = [](const std::wstring& entry) {
        // A leading '=' belongs to the name ("=C:=C:\dir").
        const std::size_t equals = entry.find(L'=', 1);
        return entry.substr(0, equals);
    };
    return _wcsicmp(nameOf(a).c_str(), nameOf(b).c_str());
}

// Our environment block with the extra variables set, sorted by name as
// the system keeps it.
std::optional<std::vector<wchar_t>> ChildEnvironment(const std::vector<std::pair<std::string, std::string>>& extra,
                                                     std::string& why) {
    std::vector<std::wstring> entries;
    if (wchar_t* block = GetEnvironmentStringsW()) {
        for (const wchar_t* e = block; *e; e += std::wcslen(e) + 1) entries.emplace_back(e);
        FreeEnvironmentStringsW(block);
    }
    for (const auto& [name, value] : extra) {
        const std::optional<std::wstring> wideName = Utf8ToWide(name), wideValue = Utf8ToWide(value);
        if (name.empty() || name.find_first_of(std::string("=\0", 2)) != std::string::npos ||
            value.find('\0') != std::string::npos || !wideName || !wideValue) {
            why = "not a valid environment variable name or value: \"" + name + "\"";
            return std::nullopt;
        }
        const std::wstring entry = *wideName + L"=" + *wideValue;
        entries.erase(std::remove_if(entries.begin(), entries.end(),
                                     [&](const std::wstring& e) { return CompareNames(e, entry) == 0; }),
                      entries.end());
        entries.push_back(entry);
    }
    std::stable_sort(entries.begin(), entries.end(),
                     [](const std::wstring& a, const std::wstring& b) { return CompareNames(a, b) < 0; });
    std::vector<wchar_t> block;
    for (const std::wstring& entry : entries) {
        block.insert(block.end(), entry.begin(), entry.end());
        block.push_back(L'\0');
    }
    block.push_back(L'\0');
    if (entries.empty()) block.push_back(L'\0');
    return block;
}

// A pipe whose end here is overlapped and whose end for the child is a
// synchronous handle, made inheritable only just before the child starts.
// outbound: we write, the child reads.
bool MakePipe(bool outbound, Handle& ours, Handle& childs, std::string& why) {
    static std::atomic<unsigned long> counter{0};
    // (Not std::to_wstring, which would link the C runtime's wide printf.)
    char narrow[80];
    std::snprintf(narrow, sizeof narrow, "\\\\.\\pipe\\os-process-%lu-%lu-%llu", GetCurrentProcessId(), ++counter,
                  static_cast<unsigned long long>(GetTickCount64()));
    const std::wstring name(narrow, narrow + std::strlen(narrow));
    constexpr DWORD kBuffer = 64 * 1024;
    ours = Handle(CreateNamedPipeW(
        name.c_str(),
        (outbound ? PIPE_ACCESS_OUTBOUND : PIPE_ACCESS_INBOUND) | FILE_FLAG_OVERLAPPED | FILE_FLAG_FIRST_PIPE_INSTANCE,
        PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS, 1, kBuffer, kBuffer, 0, nullptr));
    if (!ours.Get()) {
        why = ErrorTextUtf8(GetLastError());
        return false;
    }
    childs = Handle(CreateFileW(name.c_str(), outbound ? GENERIC_READ : GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!childs.Get()) {
        why = ErrorTextUtf8(GetLastError());
        return false;
    }
    return true;
}

// The attribute list that names the handles the child inherits.
class HandleList {
public:
    explicit HandleList(std::vector<HANDLE> handles) : m_handles(std::move(handles)) {
        SIZE_T size = 0;
        InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
        m_buffer.resize(size);
        auto* list = Attributes();
        if (!InitializeProcThreadAttributeList(list, 1, 0, &size)) return;
        m_initialized = true;
        m_ready = UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, m_handles.data(),
                                            m_handles.size() * sizeof(HANDLE), nullptr, nullptr);
    }
    ~HandleList() {
        if (m_initialized) DeleteProcThreadAttributeList(Attributes());
    }
    HandleList(const HandleList&) = delete;
    HandleList& operator=(const HandleList&) = delete;
    bool Ready() const noexcept { return m_ready; }
    LPPROC_THREAD_ATTRIBUTE_LIST Attributes() noexcept {
        return reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(m_buffer.data());
    }

private:
    std::vector<HANDLE> m_handles;
    std::vector<unsigned char> m_buffer;
    bool m_initialized = false;
    bool m_ready = false;
};

DWORD MillisecondsFor(detail::Clock::time_point deadline) {
    return static_cast<DWORD>(std::min<long long>(detail::MillisecondsLeft(deadline), INFINITE - 1));
}

// One overlapped read or write on a pipe end of ours, waited for until the
// deadline and cancelled after it. Gives the bytes moved.
struct Transfer {
    IoStatus status = IoStatus::Done;
    DWORD bytes = 0;
    DWORD error = 0;
};
Transfer Overlapped(HANDLE pipe, HANDLE event, bool reading, void* data, DWORD size,
                    detail::Clock::time_point deadline) {
    OVERLAPPED o{};
    o.hEvent = event;
    ResetEvent(event);
    DWORD bytes = 0;
    const BOOL done = reading ? ReadFile(pipe, data, size, &bytes, &o) : WriteFile(pipe, data, size, &bytes, &o);
    DWORD error = done ? ERROR_SUCCESS : GetLastError();
    if (!done && error == ERROR_IO_PENDING) {
        if (WaitForSingleObject(event, MillisecondsFor(deadline)) != WAIT_OBJECT_0) CancelIoEx(pipe, &o);
        // Waits for the end, cancelled or not: o and data are in use until then.
        error = GetOverlappedResult(pipe, &o, &bytes, TRUE) ? ERROR_SUCCESS : GetLastError();
    } else if (done) {
        GetOverlappedResult(pipe, &o, &bytes, TRUE);
    }
    if (error == ERROR_SUCCESS || bytes > 0) return {IoStatus::Done, bytes, 0};
    if (error == ERROR_OPERATION_ABORTED) return {IoStatus::TimedOut, 0, 0};
    if (IsEnd(error)) return {IoStatus::Ended, 0, 0};
    return {IoStatus::Failed, 0, error};
}

}  // namespace

namespace detail {

DeadlineClock::time_point DeadlineClock::now() noexcept {
    return time_point(duration(static_cast<rep>(GetTickCount64())));
}

struct ProcessImpl {
    ProcessImpl() = default;
    ProcessImpl(const ProcessImpl&) = delete;
    ProcessImpl& operator=(const ProcessImpl&) = delete;
    // Closes both pipes, gives the child its grace, then kills it.
    ~ProcessImpl() {
        input.Reset();
        output.Reset();
        if (WaitForSingleObject(process.Get(), MillisecondsFor(DeadlineAfter(exitGrace))) != WAIT_OBJECT_0) {
            TerminateProcess(process.Get(), 1);
            WaitForSingleObject(process.Get(), 5000);
        }
    }

    Handle job;  // closed last: kills a child still running
    Handle process;
    DWORD id = 0;
    Handle input;   // the child's standard input, our writing end
    Handle output;  // the child's standard output, our reading end
    Handle inputDone{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
    Handle outputDone{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
    std::chrono::milliseconds exitGrace{0};
};

}  // namespace detail

Process::Process(std::unique_ptr<detail::ProcessImpl> impl) noexcept : m_impl(std::move(impl)) {}
Process::Process(Process&&) noexcept = default;
Process& Process::operator=(Process&&) noexcept = default;
Process::~Process() = default;

std::optional<Process> Process::Start(const ProcessOptions& options, std::string& why) {
    const std::optional<std::wstring> program = Utf8ToWide(options.program);
    if (!program || !IsFullPath(*program)) {
        why = "not a full path: \"" + options.program + "\"";
        return std::nullopt;
    }
    // argv[0] is read up to the next quote, without escapes; a path has none.
    std::wstring line = L"\"" + *program + L"\"";
    for (const std::string& argument : options.arguments) {
        const std::optional<std::wstring> wide = Utf8ToWide(argument);
        if (!wide || wide->find(L'\0') != std::wstring::npos) {
            why = "an argument is not UTF-8 text";
            return std::nullopt;
        }
        line += L' ';
        AppendQuoted(line, *wide);
    }
    std::optional<std::vector<wchar_t>> environment;
    if (!options.environment.empty()) {
        environment = ChildEnvironment(options.environment, why);
        if (!environment) return std::nullopt;
    }

    auto impl = std::make_unique<detail::ProcessImpl>();
    if (!impl->inputDone.Get() || !impl->outputDone.Get()) {
        why = ErrorTextUtf8(GetLastError());
        return std::nullopt;
    }
    Handle childIn, childOut, childErr;
    if (!MakePipe(true, impl->input, childIn, why) || !MakePipe(false, impl->output, childOut, why)) {
        return std::nullopt;
    }
    std::vector<HANDLE> inherited{childIn.Get(), childOut.Get()};
    // Standard error goes where ours does, through a copy for the child.
    const HANDLE ourErr = GetStdHandle(STD_ERROR_HANDLE);
    HANDLE errCopy = nullptr;
    if (ourErr && ourErr != INVALID_HANDLE_VALUE &&
        DuplicateHandle(GetCurrentProcess(), ourErr, GetCurrentProcess(), &errCopy, 0, FALSE, DUPLICATE_SAME_ACCESS)) {
        childErr = Handle(errCopy);
        inherited.push_back(childErr.Get());
    }
    // The child's ends are inheritable only from here to the end of this
    // call, which closes them: another thread of this process starting a
    // program that inherits all it can (without a handle list of its own)
    // would otherwise take them too, and keep the pipes open.
    for (HANDLE handle : inherited) SetHandleInformation(handle, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
    HandleList list(inherited);
    if (!list.Ready()) {
        why = ErrorTextUtf8(GetLastError());
        return std::nullopt;
    }

    STARTUPINFOEXW startup{};
    startup.StartupInfo.cb = sizeof startup;
    startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    startup.StartupInfo.hStdInput = childIn.Get();
    startup.StartupInfo.hStdOutput = childOut.Get();
    startup.StartupInfo.hStdError = childErr.Get();
    startup.lpAttributeList = list.Attributes();
    // A job that ends the child with us. Where it cannot be had (a system
    // that refuses nested jobs), the child still ends when its input closes.
    impl->job = Handle(CreateJobObjectW(nullptr, nullptr));
    if (impl->job.Get()) {
        JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
        limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
        if (!SetInformationJobObject(impl->job.Get(), JobObjectExtendedLimitInformation, &limits, sizeof limits)) {
            impl->job.Reset();
        }
    }
    PROCESS_INFORMATION info{};
    // Suspended until it is in the job, so that nothing it starts escapes it.
    // Detached: no console of its own, so no console host process (under
    // Wine a headless conhost.exe) that could outlive the child while
    // holding the standard handles it was given.
    const DWORD flags = DETACHED_PROCESS | CREATE_UNICODE_ENVIRONMENT | EXTENDED_STARTUPINFO_PRESENT | CREATE_SUSPENDED;
    if (!CreateProcessW(program->c_str(), line.data(), nullptr, nullptr, TRUE, flags,
                        environment ? environment->data() : nullptr, nullptr, &startup.StartupInfo, &info)) {
        why = ErrorTextUtf8(GetLastError());
        return std::nullopt;
    }
    if (impl->job.Get() && !AssignProcessToJobObject(impl->job.Get(), info.hProcess)) impl->job.Reset();
    ResumeThread(info.hThread);
    CloseHandle(info.hThread);
    impl->process = Handle(info.hProcess);
    impl->id = info.dwProcessId;
    impl->exitGrace = options.exitGrace;
    // The child's ends are its own now: ours close as childIn, childOut and
    // childErr go, so that each side sees the other's end.
    return Process(std::move(impl));
}

unsigned long Process::Id() const noexcept { return m_impl->id; }

IoResult Process::Write(const void* data, std::size_t size, std::chrono::milliseconds timeout) {
    if (!m_impl->input.Get()) return {IoStatus::Failed, "the child's input is closed"};
    const auto deadline = detail::DeadlineAfter(timeout);
    const char* bytes = static_cast<const char*>(data);
    std::size_t done = 0;
    while (done < size) {
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(size - done, 1 << 30));
        const Transfer t = Overlapped(m_impl->input.Get(), m_impl->inputDone.Get(), false,
                                      const_cast<char*>(bytes + done), chunk, deadline);
        if (t.status == IoStatus::Failed) return {t.status, ErrorTextUtf8(t.error)};
        if (t.status != IoStatus::Done) return {t.status, {}};
        done += t.bytes;
    }
    return {};
}

IoResult Process::ReadMore(detail::DeadlineClock::time_point deadline) {
    constexpr std::size_t kChunk = 64 * 1024;
    const std::size_t had = m_pending.size();
    m_pending.resize(had + kChunk);
    Transfer t;
    do {  // a zero-byte message carries nothing: read on
        t = Overlapped(m_impl->output.Get(), m_impl->outputDone.Get(), true, m_pending.data() + had, kChunk, deadline);
    } while (t.status == IoStatus::Done && t.bytes == 0 && detail::MillisecondsLeft(deadline) > 0);
    m_pending.resize(had + t.bytes);
    if (t.status == IoStatus::Done && t.bytes == 0) return {IoStatus::TimedOut, {}};
    if (t.status == IoStatus::Failed) return {t.status, ErrorTextUtf8(t.error)};
    return {t.status, {}};
}

void Process::CloseInput() noexcept { m_impl->input.Reset(); }

std::optional<int> Process::Wait(std::chrono::milliseconds timeout) {
    const DWORD waited = WaitForSingleObject(m_impl->process.Get(), MillisecondsFor(detail::DeadlineAfter(timeout)));
    if (waited != WAIT_OBJECT_0) return std::nullopt;
    DWORD code = 0;
    if (!GetExitCodeProcess(m_impl->process.Get(), &code)) return -1;
    return static_cast<int>(code);
}

void Process::Terminate() noexcept { TerminateProcess(m_impl->process.Get(), 1); }

namespace parent {

void UseBinaryStdio() {
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
}

bool Read(void* data, std::size_t size) {
    const HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
    char* bytes = static_cast<char*>(data);
    std::size_t done = 0;
    while (done < size) {
        DWORD got = 0;
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(size - done, 1 << 30));
        if (!ReadFile(in, bytes + done, chunk, &got, nullptr) || got == 0) return false;
        done += got;
    }
    return true;
}

bool Write(const void* data, std::size_t size) {
    const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    const char* bytes = static_cast<const char*>(data);
    std::size_t done = 0;
    while (done < size) {
        DWORD put = 0;
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(size - done, 1 << 30));
        if (!WriteFile(out, bytes + done, chunk, &put, nullptr) || put == 0) return false;
        done += put;
    }
    return true;
}

}  // namespace parent

}  // namespace os
