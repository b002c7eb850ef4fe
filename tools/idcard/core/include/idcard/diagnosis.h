// Why InitIdCard or ReadIdCard failed, in one sentence for the user: the
// SDK file beside the library, and the last error the library logged.
#ifndef IDCARD_DIAGNOSIS_H
#define IDCARD_DIAGNOSIS_H

#include <cstdint>
#include <optional>
#include <string>

namespace idcard {

// The el log, as el itself names the file its lines go to (or standard
// error), and how far it reached when this was made, so that only the
// entries of this run are looked at.
class LogWatch {
public:
    LogWatch();
    // The file (UTF-8), or "standard error".
    std::string Where() const;
    // The file (UTF-8); empty for standard error.
    const std::string& File() const { return m_file; }
    // The text of the last ERROR or FATAL entry written since, e.g.
    // "(IdCardReader::Init) InitCommExt failed", as UTF-8.
    std::optional<std::string> LastError() const;

private:
    std::string m_file;  // empty: standard error
    std::uintmax_t m_start = 0;
};

class SdkProbe;

// "the library could not be initialised because ... (log: ...)." The probe
// was made before InitIdCard: it tells what the SDK file itself says.
std::string InitFailure(const LogWatch& log, const SdkProbe& sdk);
// The part of that after "because".
std::string InitCause(const LogWatch& log, const SdkProbe& sdk);
// What keeps the SDK beside the library from being bound, as the clause
// after "because": missing, not loadable, entry points lacking, or (the
// simulated one) its scenario refused; nothing when it could be bound.
std::optional<std::string> SdkFailure(const SdkProbe& sdk);
// "no card could be read: ... (log: ...)."
std::string ReadFailure(const LogWatch& log);
// A card was read, but the library gives no field of it.
std::string UnknownCardType(const LogWatch& log);

// The text of a log line, or nothing when the line is not an ERROR or
// FATAL entry. Layout: "2026-12-23 14:20:01.123 ERROR 12345 text". For el's
// count of an entry's repeats, the text of the entry repeated.
std::optional<std::string> ErrorEntryText(const std::string& line);

}  // namespace idcard

#endif
