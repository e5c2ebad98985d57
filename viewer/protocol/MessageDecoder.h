#pragma once
// Cuts the byte stream of a control connection into messages. The receiver asks
// readBuffer() where its next recv should write and how much it may ask for, then
// reports with commit() how many bytes arrived:
//
//     auto buf = decoder.readBuffer();
//     ssize_t n = recv(fd, buf.data(), buf.size(), 0);
//     if (n < 1) -> connection gone
//     switch (decoder.commit(n)) { MessageReady: dispatch(decoder.takeMessage()); ...
//
// Headers are read back to back: a header with wrong sync bytes or complement is
// taken by its code all the same, with no search for the next sync pattern.
// A body length above CommandHeader::kMaxBodyLength is a protocol error after
// which the decoder accepts nothing more; the receiver ends the connection.

#include "viewer/protocol/CommandHeader.h"
#include "viewer/protocol/Message.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace dvr {

enum class DecodeStatus {
    NeedMore,     // read again into readBuffer()
    MessageReady, // takeMessage() gives the message
    BodyTooLarge, // protocol error: the stream cannot be followed any longer
};

class MessageDecoder {
public:
    // Bodies are asked for in pieces of at most this many bytes.
    static constexpr std::size_t kMaxPiece = 50000;

    // Where the next read goes: the missing header bytes, or the smaller of the
    // missing body bytes and kMaxPiece. Empty while a message waits to be taken
    // or after a protocol error.
    std::span<uint8_t> readBuffer();

    // Accounts for n bytes (at most readBuffer().size()) written into readBuffer().
    DecodeStatus commit(std::size_t n);

    // Copies bytes in until a message is complete, an error is found or the data
    // runs out; `consumed` tells how many bytes were taken. For callers that do not
    // read straight into readBuffer().
    DecodeStatus feed(std::span<const uint8_t> data, std::size_t& consumed);

    // The header of the message in progress (valid once its 20 bytes are in).
    const CommandHeader& header() const { return m_header; }

    // Hands over the complete message and starts on the next header.
    Message takeMessage();

    // Forgets everything, for a new connection.
    void reset();

private:
    enum class State { Header, Body, Ready, Failed };

    DecodeStatus afterHeader();

    State m_state = State::Header;
    std::array<uint8_t, CommandHeader::kSize> m_headerBytes{};
    std::size_t m_headerHave = 0;
    CommandHeader m_header;
    std::vector<uint8_t> m_body; // grows with the bytes read
    std::size_t m_bodyLength = 0; // the header's
    std::size_t m_bodyHave = 0;
};

} // namespace dvr
