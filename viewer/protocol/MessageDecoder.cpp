/*
 * Rebuilds messages from a byte stream with a small state machine: Header collects the fixed-size
 * header, Body the bytes it announces, Ready holds the message until takeMessage, and Failed lasts
 * until reset. readBuffer and commit work as a pair, and feed drives the same pair from memory.
 */
#include "viewer/protocol/MessageDecoder.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace dvr {

std::span<uint8_t> MessageDecoder::readBuffer()
{
    switch (m_state) {
    case State::Header:
        return std::span<uint8_t>(m_headerBytes).subspan(m_headerHave);
    case State::Body: {
        const std::size_t piece = std::min(m_bodyLength - m_bodyHave, kMaxPiece);
        // The body grows with what arrives, so a header whose length the
        // bytes behind it never fill costs no more than they do.
        const std::size_t need = m_bodyHave + piece;
        if (m_body.size() < need) {
            // Capacity doubles but is capped at the announced length. From an empty buffer, a
            // 120000-byte body reserves 50000, then 100000, then 120000.
            if (m_body.capacity() < need)
                m_body.reserve(std::min(m_bodyLength, std::max(2 * m_body.capacity(), need)));
            m_body.resize(need);
        }
        return std::span<uint8_t>(m_body).subspan(m_bodyHave, piece);
    }
    case State::Ready:
    case State::Failed:
        break;
    }
    return {};
}

DecodeStatus MessageDecoder::commit(std::size_t n)
{
    switch (m_state) {
    case State::Header:
        m_headerHave += std::min(n, CommandHeader::kSize - m_headerHave);
        if (m_headerHave < CommandHeader::kSize)
            return DecodeStatus::NeedMore;
        return afterHeader();
    case State::Body:
        // The clamp repeats readBuffer's limit, so m_bodyHave cannot pass m_bodyLength and the
        // unsigned subtractions cannot wrap.
        m_bodyHave += std::min(n, std::min(m_bodyLength - m_bodyHave, kMaxPiece));
        if (m_bodyHave < m_bodyLength)
            return DecodeStatus::NeedMore;
        m_body.resize(m_bodyLength);
        m_state = State::Ready;
        return DecodeStatus::MessageReady;
    case State::Ready:
        return DecodeStatus::MessageReady;
    case State::Failed:
        break;
    }
    return DecodeStatus::BodyTooLarge;
}

DecodeStatus MessageDecoder::afterHeader()
{
    m_header = CommandHeader::decode(m_headerBytes);
    if (m_header.bodyTooLarge()) {
        m_state = State::Failed;
        return DecodeStatus::BodyTooLarge;
    }
    m_body.clear();
    m_bodyLength = m_header.bodyBytes();
    m_bodyHave = 0;
    // A message without a body is complete at once. Waiting in Body would hand out an empty
    // buffer, and a recv of 0 bytes looks like a closed connection.
    if (m_bodyLength == 0) {
        m_state = State::Ready;
        return DecodeStatus::MessageReady;
    }
    m_state = State::Body;
    return DecodeStatus::NeedMore;
}

DecodeStatus MessageDecoder::feed(std::span<const uint8_t> data, std::size_t& consumed)
{
    consumed = 0;
    for (;;) {
        const std::span<uint8_t> target = readBuffer();
        // Header and Body always lack at least one byte, so an empty target means Ready or Failed;
        // commit(0) just reports which, and no data is consumed.
        if (target.empty())
            return commit(0);
        const std::size_t n = std::min(target.size(), data.size() - consumed);
        if (n > 0)
            std::memcpy(target.data(), data.data() + consumed, n);
        consumed += n;
        const DecodeStatus status = commit(n);
        if (status != DecodeStatus::NeedMore || consumed == data.size())
            return status;
    }
}

Message MessageDecoder::takeMessage()
{
    Message message;
    // Called too early, this returns code 0 with an empty body and leaves the message in progress
    // alone.
    if (m_state != State::Ready)
        return message;
    message.code = m_header.code;
    message.body = std::move(m_body);
    // A moved-from vector has unspecified contents, so it is cleared before reuse.
    m_body.clear();
    m_bodyLength = 0;
    m_bodyHave = 0;
    m_headerHave = 0;
    m_state = State::Header;
    return message;
}

void MessageDecoder::reset()
{
    m_state = State::Header;
    m_headerHave = 0;
    m_header = CommandHeader();
    m_body.clear();
    m_bodyLength = 0;
    m_bodyHave = 0;
}

} // namespace dvr
