#pragma once
// The 20-byte rights record of the logged-in user (body of RSP_USER_RIGHTS).

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

struct UserRights {
    static constexpr std::size_t kSize = 20;

    uint8_t setupRight = 0;  // 1: may open the remote setup
    uint8_t searchRight = 0; // 1: may open the remote search
    uint8_t ptzRight = 0;    // 1: may move cameras and use presets
    uint8_t logoutCode = 0;  // 1..5: 5, 10, 15, 30, 60 minutes; other: none
    std::array<uint8_t, 16> channelHidden{}; // channel c at [c - 1]; 1 = hidden

    static UserRights decode(std::span<const uint8_t, kSize> bytes);
    std::array<uint8_t, kSize> encode() const;

    // Stores a received body: a shorter one replaces only the first bytes.
    void update(std::span<const uint8_t> body);
};
