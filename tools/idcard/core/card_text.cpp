#include "idcard/card_text.h"

#include "os/text.h"
#include "recogn.h"

namespace idcard {

std::string GbkToUtf8(const std::string& gbk) {
    if (std::optional<std::string> converted = os::CodePageToUtf8(gbk, 936)) return *converted;
    // The only GBK text the library hands out everywhere is its fixed
    // card-kind constant; anything else is shown as far as it is ASCII.
    if (gbk == RECOGN_B_CARD_KIND_GBK) return "\xE6\xB0\xB8\xE5\xB1\x85\xE8\xAF\x81";  // 永居证
    return os::AnsiToValidUtf8(gbk);
}

}  // namespace idcard
