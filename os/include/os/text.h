// Text as the system takes it: UTF-16 and the code pages on Windows, where
// hosts and the SDK speak the ANSI code page; elsewhere bytes go through as
// they are. Also the system's words for an error code.
#ifndef OS_TEXT_H
#define OS_TEXT_H

#include <cstddef>
#include <optional>
#include <string>

namespace os {

#ifdef _WIN32
// The code pages of the conversions below (CP_ACP, CP_THREAD_ACP, CP_UTF8).
constexpr unsigned kAnsiCodePage = 0;
constexpr unsigned kThreadAnsiCodePage = 3;
constexpr unsigned kUtf8CodePage = 65001;

// text in code page `from` as UTF-16, and back into code page `to`. Empty
// when the system cannot convert it.
std::wstring Widen(const std::string& text, unsigned from);
std::string Narrow(const std::wstring& text, unsigned to);

// The system's words for an error code in UTF-8, as the system writes them,
// with the number: "The specified module could not be found. (error 126)";
// "error 126" alone when the system has none.
std::string ErrorTextUtf8(unsigned long code);
#endif

// UTF-8 in the ANSI code page and back (on Windows; elsewhere unchanged).
std::string Utf8ToAnsi(const std::string& utf8);
std::string AnsiToUtf8(const std::string& ansi);

// Text from the system or the SDK (in the ANSI code page) as valid UTF-8,
// for output that must be UTF-8 whatever came: on Windows AnsiToUtf8; on
// POSIX, where the code page is UTF-8 already, the bytes that are not part
// of a valid UTF-8 sequence each become U+FFFD.
std::string AnsiToValidUtf8(const std::string& ansi);

// A text in a given code page (e.g. 936, GBK) as UTF-8, on systems that
// have code pages (Windows: empty when it cannot be converted); nothing
// elsewhere.
std::optional<std::string> CodePageToUtf8(const std::string& text, unsigned codePage);

// The ANSI code page (GetACP); nothing on systems without one, where texts
// are UTF-8.
std::optional<unsigned> AnsiCodePage();

// The system's words for an error code (GetLastError on Windows, errno
// elsewhere), without a trailing full stop or line break.
std::string ErrorText(unsigned long code);

// A text from the SDK as stored in the record: on Windows round-tripped
// through UTF-16 with the thread's ANSI code page, elsewhere unchanged.
// text is NUL-terminated, in a buffer of kAnsiRoundTripGrowth times its
// length plus one bytes, and is rewritten in place.
// How much longer the round trip can make a text: a byte gives at most one
// UTF-16 unit, which gives at most three bytes back (in UTF-8).
#ifdef _WIN32
void AnsiRoundTrip(char* text, std::size_t capacity);
constexpr std::size_t kAnsiRoundTripGrowth = 3;
#else
inline void AnsiRoundTrip(char*, std::size_t) {}
constexpr std::size_t kAnsiRoundTripGrowth = 1;
#endif

}  // namespace os

#endif
