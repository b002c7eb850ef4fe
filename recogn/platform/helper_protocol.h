// The messages between the library and its SDK helper (recogn_helper), one
// a frame of os/process.h: the library asks, the helper answers each request
// with one answer of the same call. Every number is fixed-width and
// little-endian and nothing depends on the size of a pointer, so a library
// of one bitness can talk to a helper of the other.
//
// Both sides decode strictly: a message of the wrong length, an unknown
// call, a result out of its range, a text too long for the record or holding
// a NUL is malformed, and the conversation ends there.
#ifndef RECOGN_PLATFORM_HELPER_PROTOCOL_H
#define RECOGN_PLATFORM_HELPER_PROTOCOL_H

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "IdCardInfo.h"

namespace recogn_helper {

// Changed with any change of the messages; the helper refuses another.
constexpr std::uint32_t kProtocolVersion = 1;

// What is asked. Each request is the call's byte (Init adds the version).
enum class Call : std::uint8_t {
    Init = 1,             // load the SDK beside the helper, open the port
    Deinit = 2,           // close the port, unload the SDK; the helper then ends
    Read = 3,             // the engine's card read: its result and the whole record
    Photo = 4,            // the photo file of the card in the record: its path
    FingerprintSize = 5,  // the size query of the fingerprint data
    FingerprintCopy = 6,  // the fingerprint data's bytes
};

// The longest request, answer and fingerprint data either side accepts.
constexpr std::size_t kMaxRequestBytes = 16;
constexpr std::size_t kMaxFingerprintBytes = 64 * 1024 * 1024;
constexpr std::size_t kMaxAnswerBytes = kMaxFingerprintBytes + 64;
// The longest text of the record on the wire (a text round-tripped through
// a Windows code page may be three times the getter's 128 bytes), and of
// the photo file's path (MAX_PATH on Windows, PATH_MAX on Linux).
constexpr std::size_t kMaxTextBytes = 3 * 128;
constexpr std::size_t kMaxPathBytes = 4096;

struct Answer {
    Call call = Call::Init;
    // The engine's return value: 0 or -1; the fingerprint calls give the
    // size or count (-1 for none).
    int result = -1;
    // Read: whether the read passed the authentication gate (the files the
    // SDK writes from then on are the new card's), and the record as the
    // read left it, whatever its result.
    bool readStarted = false;
    IdCardInfo card;
    // Photo with result 0: the file's path, in the ANSI code page.
    std::string path;
    // FingerprintCopy with a result of 0 or more: exactly that many bytes.
    std::string bytes;
};

std::string EncodeRequest(Call call);
// The call asked for; nothing for a malformed request (or an Init of
// another version).
std::optional<Call> DecodeRequest(std::string_view payload);

std::string EncodeAnswer(const Answer& answer);
// The answer to a request of call `asked`; false for a malformed one or an
// answer to another call (answer is then partly filled: do not use it).
bool DecodeAnswer(std::string_view payload, Call asked, Answer& answer);

}  // namespace recogn_helper

#endif
