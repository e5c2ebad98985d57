#pragma once
// The 36-byte body of RSP_DVR_INFO: the model word and the firmware version text.
// Older recorders send another length (see LoginRules.h).

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

struct DvrInfo {
    static constexpr std::size_t kSize = 36;

    uint32_t model = 0;                  // its low byte is the model code
    std::array<char, 32> versionText{}; // may lack a terminator

    uint8_t modelCode() const { return static_cast<uint8_t>(model & 0xFF); }

    static DvrInfo decode(std::span<const uint8_t, kSize> bytes);
    std::array<uint8_t, kSize> encode() const;

    // Stores a received body: at most 36 bytes, a shorter one only at the start.
    void update(std::span<const uint8_t> body);
};
