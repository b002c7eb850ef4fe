// Copying text into callers' buffers without ever writing past their size.
#ifndef TERMB_TEXT_OUT_H
#define TERMB_TEXT_OUT_H

#include <cstddef>
#include <string>
#include <string_view>

namespace termb {

// Where an entry point's text goes: the caller's buffer of size bytes or,
// when this copy serves a call of another one, a string that keeps exactly
// the bytes the call would have written into such a buffer (so the other
// copy can write them into its caller's, and no buffer of a size the other
// side chose is ever allocated here).
class TextOut {
public:
    TextOut(char* buf, int size) : m_buf(buf), m_size(size) {}
    // present: the other copy's caller gave a buffer (not null).
    static TextOut Keeping(std::string& bytes, bool present, int size) {
        TextOut out(nullptr, size);
        out.m_kept = present ? &bytes : nullptr;
        return out;
    }
    int Size() const { return m_size; }
    // There is a buffer with room for at least one byte.
    bool Usable() const { return m_size > 0 && (m_buf || m_kept); }
    // Writes n bytes (n <= Size()) at the start, and a NUL after them when
    // nul (n < Size() then).
    void Write(const char* data, std::size_t n, bool nul) const;

private:
    char* m_buf;
    int m_size;
    std::string* m_kept = nullptr;
};

// Copies text (served encoding) into out, cut on a character boundary so
// that it and its NUL fit. False when it had to be cut or there is no room
// at all.
bool PutText(std::string_view text, const TextOut& out);

// Copies min(bytes.size(), size) raw bytes and no NUL.
void PutRaw(std::string_view bytes, const TextOut& out);

// The control API's contract: at most size-1 bytes and a NUL (buf may be
// null); returns the whole length.
int CopyOut(std::string_view text, char* buf, int size);

}  // namespace termb

#endif
