#pragma once
// The simulated recorder's G.723 24 kbit/s sound, encoded by spandsp's G.726
// coder (independent of the programs' own codec) and packed the recorder's
// way: eight 3-bit codes c0..c7 in three bytes, least significant bits first
// (w = c0 + c1 * 2^3 + ... + c7 * 2^21, sent low byte first).

#include "tests/recorder_sim/AudioSettings.h"
#include "tests/recorder_sim/SimWire.h"

#include <cstdint>
#include <span>
#include <vector>

namespace dvr::sim {

inline constexpr size_t kAudioDatagramBytes = 1536;
inline constexpr size_t kAudioDatagramSamples = 4096;

// Codes of `samples` from a fresh encoder; a trailing group of fewer than
// eight samples is dropped.
Bytes encodeG723(std::span<const int16_t> samples);

// The sound of channel index `channelIndex` (0-based), a whole number of
// datagrams long.
std::vector<int16_t> channelSound(int channelIndex, const AudioSettings& settings);
// Its codes: what the recorder sends, datagram after datagram.
Bytes channelCodes(int channelIndex, const AudioSettings& settings);

} // namespace dvr::sim
