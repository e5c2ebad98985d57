#pragma once
// What the simulated recorder sends as a channel's live sound and how fast.
// Plain values; part of RecorderConfig.

#include <chrono>

namespace dvr::sim {

struct AudioSettings {
    // One 1536-byte datagram (4096 samples, 512 ms) per interval: real time
    // by default; tests may send faster.
    std::chrono::milliseconds datagramInterval{512};
    // The speech-like sound of each channel (SoundSignals, seed 100 + channel
    // index): its level and length in syllables. The datagrams go round it.
    double level = 8000;
    int syllables = 6;
};

} // namespace dvr::sim
