/*
 * Makes each channel's test sound and turns it into packed 3-bit codes. The sound is padded to
 * whole datagrams before it is encoded in one pass, so the codes divide evenly into datagrams.
 */
#include "tests/recorder_sim/SimG723.h"

#include "tests/fixtures/SoundSignals.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

// After <cmath> and <cstdint>: spandsp's headers use them without including them.
#include <spandsp/telephony.h>
#include <spandsp/bitstream.h>
#include <spandsp/g726.h>

namespace dvr::sim {

Bytes encodeG723(std::span<const int16_t> samples)
{
    const size_t count = samples.size() / 8 * 8;
    // With no packing the encoder writes one code per byte; the loop below does the packing.
    std::vector<uint8_t> codes(count);
    g726_state_t* state = g726_init(nullptr, 24000, G726_ENCODING_LINEAR, G726_PACKING_NONE);
    if (!state)
        return {};
    const int n = g726_encode(state, codes.data(), samples.data(), static_cast<int>(count));
    g726_free(state);
    Bytes packed;
    packed.reserve(count * 3 / 8);
    for (size_t at = 0; at + 8 <= static_cast<size_t>(n); at += 8) {
        // Codes 1, 2, 5 and five zeros give 1 + 16 + 320 = 0x151, sent as 51 01 00.
        uint32_t word = 0;
        for (size_t k = 0; k < 8; ++k)
            word |= static_cast<uint32_t>(codes[at + k] & 7) << (3 * k);
        packed.push_back(static_cast<uint8_t>(word));
        packed.push_back(static_cast<uint8_t>(word >> 8));
        packed.push_back(static_cast<uint8_t>(word >> 16));
    }
    return packed;
}

std::vector<int16_t> channelSound(int channelIndex, const AudioSettings& settings)
{
    std::vector<int16_t> sound = test::speechLike(100 + static_cast<uint32_t>(channelIndex),
                                                  settings.level, settings.syllables);
    // Rounds up: 5000 samples need 2 datagrams, 8192 samples. An empty sound still becomes one
    // datagram of zeros.
    const size_t datagrams = (sound.size() + kAudioDatagramSamples - 1) / kAudioDatagramSamples;
    sound.resize(std::max<size_t>(datagrams, 1) * kAudioDatagramSamples, 0);
    return sound;
}

Bytes channelCodes(int channelIndex, const AudioSettings& settings)
{
    return encodeG723(channelSound(channelIndex, settings));
}

} // namespace dvr::sim
