// When the bridge takes a request as arrived whole: the head up to its blank
// line, and the body its one Content-Length announces; requests the checks
// will refuse anyway go on at once.
#include <gtest/gtest.h>

#include <string>

#include "idcard/serve/request_gate.h"

using idcard::serve::RequestArrived;

namespace {

constexpr std::size_t kHead = 8 * 1024 + 1;
constexpr std::size_t kBody = 1024;
const std::string kLine = "POST /v1/read HTTP/1.1\r\nHost: 127.0.0.1:24810\r\n";

TEST(RequestGate, WaitsForTheWholeHeadAndItsBody) {
    const struct {
        std::string bytes;
        bool arrived;
    } cases[] = {
        {"", false},
        {"GET /v1/status HTTP/1.1\r\nHost: 127.0.0.1:24810\r\n", false},
        {"GET /v1/status HTTP/1.1\r\nHost: 127.0.0.1:24810\r\n\r", false},
        {"GET /v1/status HTTP/1.1\r\nHost: 127.0.0.1:24810\r\n\r\n", true},
        {kLine + "Content-Length: 0\r\n\r\n", true},
        {kLine + "Content-Length: 10\r\n\r\nabc", false},  // three bytes of ten
        {kLine + "content-length:10\r\n\r\n0123456789", true},
        {kLine + "CONTENT-LENGTH:  10 \r\n\r\n012345678", false},
        {kLine + "X-Content-Length: 10\r\n\r\n", true},  // another header
        {kLine + "Content-Length: 3\r\nContent-Length: 3\r\n\r\nab", false},
        {kLine + "Content-Length: 3\r\nContent-Length: 3\r\n\r\nabc", true},
        // Refused anyway, at once: differing lengths, one too long, not a number.
        {kLine + "Content-Length: 0\r\nContent-Length: 3\r\n\r\n", true},
        {kLine + "Content-Length: 1025\r\n\r\n", true},
        {kLine + "Content-Length: 1024\r\n\r\n", false},
        {kLine + "Content-Length: 1024\r\n\r\n" + std::string(1024, 'b'), true},
        {kLine + "Content-Length: -1\r\n\r\n", true},
        {kLine + "Content-Length: 99999999999999999999\r\n\r\n", true},
        // No blank line within the limit: the checks answer 414 or 431.
        {kLine + std::string(kHead, 'h'), true},
        {kLine + std::string(kHead - kLine.size() - 1, 'h'), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes.substr(0, 120));
        EXPECT_EQ(c.arrived, RequestArrived(c.bytes, kHead, kBody));
    }
}

}  // namespace
