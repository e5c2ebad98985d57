/*
 * Converts between the header fields and their 20 wire bytes: sync at 0, code at 8, complement at
 * 12, length at 16. Outgoing headers go through make() and then encode(); decode() notes a sync
 * mismatch in syncValid and still reads the remaining fields.
 */
#include "viewer/protocol/CommandHeader.h"

#include "platform/bytes/Bytes.h"

#include <algorithm>

namespace {

constexpr uint8_t kSync[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x55, 0x55};

} // namespace

CommandHeader CommandHeader::make(CommandCode code, int32_t bodyLength)
{
    CommandHeader h;
    h.code = code;
    // For code 0x02000019 this is 0xFDFFFFE6.
    h.codeComplement = ~code;
    h.bodyLength = bodyLength;
    return h;
}

CommandHeader CommandHeader::decode(std::span<const uint8_t, kSize> bytes)
{
    CommandHeader h;
    h.syncValid = std::equal(std::begin(kSync), std::end(kSync), bytes.begin());
    h.code = dvr::getLE32(bytes.data() + 8);
    h.codeComplement = dvr::getLE32(bytes.data() + 12);
    h.bodyLength = dvr::getLE32s(bytes.data() + 16);
    return h;
}

std::array<uint8_t, CommandHeader::kSize> CommandHeader::encode() const
{
    std::array<uint8_t, kSize> out{};
    std::copy(std::begin(kSync), std::end(kSync), out.begin());
    dvr::putLE32(out.data() + 8, code);
    dvr::putLE32(out.data() + 12, codeComplement);
    dvr::putLE32(out.data() + 16, static_cast<uint32_t>(bodyLength));
    return out;
}
