#pragma once
// The request bodies of the remote search: day search (12 bytes), playback start
// (28 bytes) and download end (24 bytes), all little-endian uint32.

#include "media/Bytes.h"

#include <array>
#include <cstdint>

struct DaySearchRequest {
    uint32_t year = 0;
    uint32_t month = 0;
    uint32_t day = 0;

    std::array<uint8_t, 12> encode() const
    {
        std::array<uint8_t, 12> out{};
        dvr::putLE32(out.data(), year);
        dvr::putLE32(out.data() + 4, month);
        dvr::putLE32(out.data() + 8, day);
        return out;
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
        std::array<uint8_t, 28> out{};
        const uint32_t fields[] = {channelMask, year, month, day, hour, minute, second};
        for (std::size_t i = 0; i < std::size(fields); ++i)
            dvr::putLE32(out.data() + 4 * i, fields[i]);
        return out;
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
        std::array<uint8_t, 24> out{};
        const uint32_t fields[] = {year, month, day, hour, minute, second};
        for (std::size_t i = 0; i < std::size(fields); ++i)
            dvr::putLE32(out.data() + 4 * i, fields[i]);
        return out;
    }
};
