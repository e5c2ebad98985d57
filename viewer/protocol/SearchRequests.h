#pragma once
// The request bodies of the remote search: day search (12 bytes), playback start
// (28 bytes) and download end (24 bytes), all little-endian uint32.

#include "platform/bytes/Bytes.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace dvr {

// The words one after another, little-endian.
template <std::size_t N>
std::array<uint8_t, 4 * N> encodeWords(const std::array<uint32_t, N>& words)
{
    std::array<uint8_t, 4 * N> out{};
    for (std::size_t i = 0; i < N; ++i)
        putLE32(out.data() + 4 * i, words[i]);
    return out;
}

} // namespace dvr

struct DaySearchRequest {
    uint32_t year = 0;
    uint32_t month = 0;
    uint32_t day = 0;

    std::array<uint8_t, 12> encode() const
    {
        return dvr::encodeWords(std::array<uint32_t, 3>{year, month, day});
    }
};

struct PlaybackStartRequest {
    uint32_t channelMask = 0xFFFF;
    uint32_t year = 0;
    uint32_t month = 0;
    uint32_t day = 0;
    uint32_t hour = 0;
    uint32_t minute = 0;
    uint32_t second = 0;

    std::array<uint8_t, 28> encode() const
    {
        return dvr::encodeWords(
            std::array<uint32_t, 7>{channelMask, year, month, day, hour, minute, second});
    }
};

// The end of a download range (second 59 of its last minute).
struct DownloadEndRequest {
    uint32_t year = 0;
    uint32_t month = 0;
    uint32_t day = 0;
    uint32_t hour = 0;
    uint32_t minute = 0;
    uint32_t second = 0;

    std::array<uint8_t, 24> encode() const
    {
        return dvr::encodeWords(std::array<uint32_t, 6>{year, month, day, hour, minute, second});
    }
};
