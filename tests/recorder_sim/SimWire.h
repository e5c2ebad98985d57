#pragma once
// Message framing of the control connection, written from the recorder's side:
// a 20-byte header (six 0xFF, two 0x55, the code, its complement, the body
// length, all little-endian) and the body.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace dvr::sim {

using Bytes = std::vector<uint8_t>;

uint32_t readU32(const uint8_t* p);
void writeU32(uint8_t* p, uint32_t value);
void appendU32(Bytes& out, uint32_t value);

// The header of a message with `code` and a declared body length.
std::array<uint8_t, 20> encodeHeader(uint32_t code, int32_t bodyLength);

// Header and body in one buffer; the header declares the body's real length.
Bytes encodeMessage(uint32_t code, std::span<const uint8_t> body = {});

// What a received header says, and whether its fixed parts were right.
struct ParsedHeader {
    uint32_t code = 0;
    int32_t bodyLength = 0;
    bool syncOk = false;       // six 0xFF then two 0x55
    bool complementOk = false; // bytes 12..15 are ~code
};
ParsedHeader parseHeader(std::span<const uint8_t, 20> header);

// A zero-terminated text in a zero-filled field of `size` bytes; a longer text is
// cut so that the terminator fits.
Bytes textField(std::string_view text, size_t size);

// The text of a field up to its first zero byte.
std::string_view fieldText(std::span<const uint8_t> field);

} // namespace dvr::sim
