// Copying text into callers' buffers without ever writing past their size.
#ifndef TERMB_TEXT_OUT_H
#define TERMB_TEXT_OUT_H

#include <string>
#include <string_view>

namespace termb {

// Copies text (served encoding) into buf, cut on a character boundary so
// that it and its NUL fit in size bytes. False when it had to be cut or
// there is no room at all.
bool PutText(std::string_view text, char* buf, int size);

// Copies min(bytes.size(), size) raw bytes and no NUL.
void PutRaw(std::string_view bytes, char* buf, int size);

// The control API's contract: at most size-1 bytes and a NUL (buf may be
// null); returns the whole length.
int CopyOut(std::string_view text, char* buf, int size);

}  // namespace termb

#endif
