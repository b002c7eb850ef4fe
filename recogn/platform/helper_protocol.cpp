// The helper's messages, written and read field by field. The record goes
// as its card type and then each field of the card read's table, in the
// table's order: a number as 4 bytes, a text as its 2-byte length and bytes.
#include "helper_protocol.h"

#include "CardFields.h"

namespace recogn_helper {

namespace {

class Writer {
public:
    void U8(std::uint8_t value) { m_out.push_back(static_cast<char>(value)); }
    void I32(std::int32_t value) { U32(static_cast<std::uint32_t>(value)); }
    void U32(std::uint32_t value) {
        for (int i = 0; i < 4; ++i) m_out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
    }
    void Bytes16(std::string_view bytes) {
        const auto size = static_cast<std::uint16_t>(bytes.size());
        U8(static_cast<std::uint8_t>(size & 0xFF));
        U8(static_cast<std::uint8_t>(size >> 8));
        m_out.append(bytes.data(), size);
    }
    void Bytes32(std::string_view bytes) {
        U32(static_cast<std::uint32_t>(bytes.size()));
        m_out.append(bytes);
    }
    std::string Take() { return std::move(m_out); }

private:
    std::string m_out;
};

// Reads from a message; every read past its end fails, and so does a
// message with bytes left over (Done).
class Reader {
public:
    explicit Reader(std::string_view in) : m_in(in) {}

    bool U8(std::uint8_t& value) {
        if (m_in.empty()) return false;
        value = static_cast<std::uint8_t>(m_in.front());
        m_in.remove_prefix(1);
        return true;
    }
    bool U32(std::uint32_t& value) {
        if (m_in.size() < 4) return false;
        value = 0;
        for (int i = 0; i < 4; ++i) value |= std::uint32_t{static_cast<unsigned char>(m_in[i])} << (8 * i);
        m_in.remove_prefix(4);
        return true;
    }
    bool I32(int& value) {
        std::uint32_t raw = 0;
        if (!U32(raw)) return false;
        value = static_cast<std::int32_t>(raw);
        return true;
    }
    // A 2-byte length and that many bytes, at most maxBytes.
    bool Bytes16(std::string_view& bytes, std::size_t maxBytes) {
        std::uint8_t low = 0, high = 0;
        if (!U8(low) || !U8(high)) return false;
        return Take(static_cast<std::size_t>(low | (high << 8)), maxBytes, bytes);
    }
    bool Bytes32(std::string_view& bytes, std::size_t maxBytes) {
        std::uint32_t size = 0;
        return U32(size) && Take(size, maxBytes, bytes);
    }
    bool Done() const { return m_in.empty(); }

private:
    bool Take(std::size_t size, std::size_t maxBytes, std::string_view& bytes) {
        if (size > maxBytes || size > m_in.size()) return false;
        bytes = m_in.substr(0, size);
        m_in.remove_prefix(size);
        return true;
    }

    std::string_view m_in;
};

bool IsCall(std::uint8_t value) {
    return value >= static_cast<std::uint8_t>(Call::Init) && value <= static_cast<std::uint8_t>(Call::FingerprintCopy);
}

void WriteCard(Writer& out, const IdCardInfo& card) {
    out.I32(card.nCardType);
    for (const card_fields::FieldGetter& field : card_fields::kFieldGetters) {
        if (field.numberField) {
            out.I32(card.*field.numberField);
        } else {
            out.Bytes16((card.*field.textField).view());
        }
    }
}

bool ReadCard(Reader& in, IdCardInfo& card) {
    if (!in.I32(card.nCardType)) return false;
    for (const card_fields::FieldGetter& field : card_fields::kFieldGetters) {
        if (field.numberField) {
            if (!in.I32(card.*field.numberField)) return false;
        } else {
            std::string_view text;
            if (!in.Bytes16(text, kMaxTextBytes) || !(card.*field.textField).Assign(text)) return false;
        }
    }
    return true;
}

}  // namespace

std::string EncodeRequest(Call call) {
    Writer out;
    out.U8(static_cast<std::uint8_t>(call));
    if (call == Call::Init) out.U32(kProtocolVersion);
    return out.Take();
}

std::optional<Call> DecodeRequest(std::string_view payload) {
    Reader in(payload);
    std::uint8_t value = 0;
    if (!in.U8(value) || !IsCall(value)) return std::nullopt;
    const Call call = static_cast<Call>(value);
    if (call == Call::Init) {
        std::uint32_t version = 0;
        if (!in.U32(version) || version != kProtocolVersion) return std::nullopt;
    }
    if (!in.Done()) return std::nullopt;
    return call;
}

std::string EncodeAnswer(const Answer& answer) {
    Writer out;
    out.U8(static_cast<std::uint8_t>(answer.call));
    out.I32(answer.result);
    switch (answer.call) {
        case Call::Read:
            out.U8(answer.readStarted ? 1 : 0);
            WriteCard(out, answer.card);
            break;
        case Call::Photo:
            if (answer.result == 0) out.Bytes16(answer.path);
            break;
        case Call::FingerprintCopy:
            if (answer.result >= 0) out.Bytes32(answer.bytes);
            break;
        case Call::Init:
        case Call::Deinit:
        case Call::FingerprintSize: break;
    }
    return out.Take();
}

bool DecodeAnswer(std::string_view payload, Call asked, Answer& answer) {
    Reader in(payload);
    std::uint8_t value = 0;
    if (!in.U8(value) || value != static_cast<std::uint8_t>(asked)) return false;
    answer.call = asked;
    if (!in.I32(answer.result)) return false;
    switch (asked) {
        case Call::Init:
        case Call::Deinit:
        case Call::Read:
        case Call::Photo:
            if (answer.result != 0 && answer.result != -1) return false;
            break;
        case Call::FingerprintSize:
        case Call::FingerprintCopy:
            if (answer.result < -1 || answer.result > static_cast<int>(kMaxFingerprintBytes)) return false;
            break;
    }
    std::string_view bytes;
    switch (asked) {
        case Call::Read: {
            std::uint8_t started = 0;
            if (!in.U8(started) || started > 1 || !ReadCard(in, answer.card)) return false;
            answer.readStarted = started == 1;
            break;
        }
        case Call::Photo:
            if (answer.result != 0) break;
            if (!in.Bytes16(bytes, kMaxPathBytes) || bytes.empty() || bytes.find('\0') != std::string_view::npos) {
                return false;
            }
            answer.path.assign(bytes);
            break;
        case Call::FingerprintCopy:
            if (answer.result < 0) break;
            if (!in.Bytes32(bytes, kMaxFingerprintBytes) || bytes.size() != static_cast<std::size_t>(answer.result)) {
                return false;
            }
            answer.bytes.assign(bytes);
            break;
        case Call::Init:
        case Call::Deinit:
        case Call::FingerprintSize: break;
    }
    return in.Done();
}

}  // namespace recogn_helper
