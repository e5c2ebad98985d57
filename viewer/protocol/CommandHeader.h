#pragma once
// The 20-byte header before every control message, in both directions:
// six bytes 0xFF, two bytes 0x55, then little-endian code, its bitwise
// complement and the signed length of the body that follows.

#include "viewer/protocol/CommandCode.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

struct CommandHeader {
    static constexpr std::size_t kSize = 20;
    // The largest body accepted from the recorder. The largest one it sends in
    // normal use is the day map (23040 bytes); anything above this is taken as a
    // broken stream and ends the connection.
    static constexpr int32_t kMaxBodyLength = 1 << 20;

    CommandCode code = 0;
    uint32_t codeComplement = 0;
    int32_t bodyLength = 0;
    bool syncValid = true; // the eight sync bytes were as expected

    static CommandHeader make(CommandCode code, int32_t bodyLength);

    // Reads the fields of a received header. The sync bytes and the complement are
    // only reported: the recorder's messages are dispatched by their code whatever
    // they hold, and the next header is read where this message ends.
    static CommandHeader decode(std::span<const uint8_t, kSize> bytes);

    std::array<uint8_t, kSize> encode() const;

    bool complementValid() const { return codeComplement == ~code; }

    // Bytes of body that follow: 0 for a zero or negative length.
    std::size_t bodyBytes() const { return bodyLength > 0 ? static_cast<std::size_t>(bodyLength) : 0; }

    // A length above kMaxBodyLength: the stream cannot be trusted any longer.
    bool bodyTooLarge() const { return bodyLength > kMaxBodyLength; }
};
