/*
 * Treats ANSI and UTF-8 as one encoding here, so both conversions return their input unchanged;
 * error texts come from strerror.
 */
#include <cstring>

#include "os/text.h"

namespace os {

std::string Utf8ToAnsi(const std::string& utf8) { return utf8; }
std::string AnsiToUtf8(const std::string& ansi) { return ansi; }

std::string ErrorText(unsigned long code) { return std::strerror(static_cast<int>(code)); }

}  // namespace os
