// A stand-in for the reader instance of peer mode that answers wrongly: it
// listens where the reader of process pid would, takes one peer, hands its
// hello back and answers its first call with the bytes given, then waits
// for the peer to go.
#ifndef TESTS_TERMB_FAKE_READER_H
#define TESTS_TERMB_FAKE_READER_H

#include <cstdint>
#include <memory>
#include <string>

namespace termb_test {

class FakeReader {
public:
    // answer: the raw bytes sent for the first call, frame header and all.
    FakeReader(std::uint32_t pid, std::string answer);
    ~FakeReader();
    FakeReader(const FakeReader&) = delete;
    FakeReader& operator=(const FakeReader&) = delete;
    // The first call's request as it came (its payload), once answered.
    std::string Request();

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

}  // namespace termb_test

#endif
