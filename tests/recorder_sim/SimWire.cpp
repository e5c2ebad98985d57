/*
 * Builds and takes apart control messages byte by byte, so the result doesn't depend on the host's
 * byte order. The 32-bit helpers carry every number in a header; encodeMessage puts a body behind
 * encodeHeader's bytes, and parseHeader reads such a header back, reporting damage in flags
 * instead of failing. The text helpers do the same for fixed-size fields.
 */
#include "tests/recorder_sim/SimWire.h"

#include <algorithm>

namespace dvr::sim {

uint32_t readU32(const uint8_t* p)
{
    uint32_t value = 0;
    for (int i = 3; i >= 0; --i) {
        // Starts at the highest byte, so 58 02 00 00 becomes 0x258 = 600.
        value = (value << 8) | p[i];
    }
    return value;
}

void writeU32(uint8_t* p, uint32_t value)
{
    for (int i = 0; i < 4; ++i) {
        p[i] = static_cast<uint8_t>(value >> (8 * i));
    }
}

void appendU32(Bytes& out, uint32_t value)
{
    uint8_t word[4];
    writeU32(word, value);
    out.insert(out.end(), word, word + 4);
}

std::array<uint8_t, 20> encodeHeader(uint32_t code, int32_t bodyLength)
{
    std::array<uint8_t, 20> header{};
    std::fill(header.begin(), header.begin() + 6, uint8_t{0xFF});
    header[6] = 0x55;
    header[7] = 0x55;
    writeU32(header.data() + 8, code);
    writeU32(header.data() + 12, ~code);
    writeU32(header.data() + 16, static_cast<uint32_t>(bodyLength));
    return header;
}

Bytes encodeMessage(uint32_t code, std::span<const uint8_t> body)
{
    const auto header = encodeHeader(code, static_cast<int32_t>(body.size()));
    Bytes message(header.size() + body.size());
    std::copy(header.begin(), header.end(), message.begin());
    std::copy(body.begin(), body.end(),
              message.begin() + static_cast<std::ptrdiff_t>(header.size()));
    return message;
}

ParsedHeader parseHeader(std::span<const uint8_t, 20> header)
{
    ParsedHeader parsed;
    parsed.code = readU32(header.data() + 8);
    // The cast restores the sign: a declared length of -1 travels as FF FF FF FF.
    parsed.bodyLength = static_cast<int32_t>(readU32(header.data() + 16));
    parsed.syncOk =
        std::all_of(header.begin(), header.begin() + 6, [](uint8_t b) { return b == 0xFF; }) &&
        header[6] == 0x55 && header[7] == 0x55;
    parsed.complementOk = readU32(header.data() + 12) == ~parsed.code;
    return parsed;
}

Bytes textField(std::string_view text, size_t size)
{
    Bytes field(size, 0);
    if (size > 0) {
        // "abcdef" in 4 bytes becomes "abc" and a zero.
        const size_t n = std::min(text.size(), size - 1);
        std::copy_n(text.begin(), n, field.begin());
    }
    return field;
}

std::string_view fieldText(std::span<const uint8_t> field)
{
    const auto end = std::find(field.begin(), field.end(), uint8_t{0});
    // The view points into the field's own memory, which must outlive it; without a zero byte it
    // spans the whole field.
    return {reinterpret_cast<const char*>(field.data()), static_cast<size_t>(end - field.begin())};
}

} // namespace dvr::sim
