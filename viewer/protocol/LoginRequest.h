#pragma once
// The 48-byte body of CMD_LOGIN: user id (16 bytes) and password block (32 bytes).

#include "viewer/protocol/ConnectInfo.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

struct LoginRequest {
    static constexpr std::size_t kSize = 48;

    std::array<char, 16> userId{};
    std::array<uint8_t, 32> passwordBlock{};

    static LoginRequest fromConnectInfo(const ConnectInfo& info);
    static LoginRequest decode(std::span<const uint8_t, kSize> bytes);
    std::array<uint8_t, kSize> encode() const;
};
