#pragma once
// The 116-byte body of RSP_HEALTH: the recorder's version, its number of network
// connections and five rows of per-channel status bytes (channel c at [c - 1]).

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

struct HealthReport {
    static constexpr std::size_t kSize = 116;

    std::array<char, 32> version{};       // may lack a terminator
    int32_t networkConnections = 0;
    std::array<uint8_t, 16> cameraStatus{};    // 1 = video loss
    std::array<uint8_t, 16> diskRecording{};   // 0 none, 1 manual, 2 motion, 3 alarm, 4 schedule
    std::array<uint8_t, 16> cameraRecording{}; // 1 = recording
    std::array<uint8_t, 16> motion{};          // 1 = motion now
    std::array<uint8_t, 16> alarmIn{};         // 1 = alarm input active

    static HealthReport decode(std::span<const uint8_t, kSize> bytes);
    std::array<uint8_t, kSize> encode() const;

    // Stores a received body: at most 116 bytes, a shorter one only at the start.
    void update(std::span<const uint8_t> body);
};
