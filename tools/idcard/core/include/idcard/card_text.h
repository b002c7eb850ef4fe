// The card's GBK texts as UTF-8.
#ifndef IDCARD_CARD_TEXT_H
#define IDCARD_CARD_TEXT_H

#include <string>

namespace idcard {

// A GBK (code page 936) text as UTF-8, whatever the system's code page:
// table B's card-kind constant, which is GBK everywhere. Where the system
// has no code pages that constant is the only GBK text known; anything
// else goes as os::AnsiToValidUtf8.
std::string GbkToUtf8(const std::string& gbk);

}  // namespace idcard

#endif
