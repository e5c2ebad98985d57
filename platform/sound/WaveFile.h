#pragma once
// RIFF/WAVE files with PCM sound: 8-bit (unsigned) or 16-bit (signed) samples,
// mono or stereo, any rate. The bytes are untrusted: every size is checked
// against what is really there before it is used.

#include "platform/sound/PcmDevice.h"

#include <cstdint>
#include <span>

namespace dvr::sound {

enum class WaveResult {
    ok,
    truncated,         // shorter than its RIFF header or its RIFF size says
    notRiffWave,       // no "RIFF" ... "WAVE" header
    badChunkSize,      // a chunk runs past the end of the RIFF data
    noFormat,          // no "fmt " chunk, or one shorter than 16 bytes
    noData,            // no "data" chunk
    notPcm,            // a compressed or extensible format
    unsupportedFormat, // not 8/16 bits, not 1/2 channels, rate 0 or above 384000, or a
                       // block align that does not match
};

const char* toString(WaveResult result);

// The sound of a parsed file; `samples` points into the bytes that were parsed
// and holds whole frames only (a trailing part frame is left out).
struct WaveSound {
    PcmFormat format;
    std::span<const uint8_t> samples;

    size_t frames() const { return samples.size() / format.frameBytes(); }
};

WaveResult parseWave(std::span<const uint8_t> bytes, WaveSound& sound);

} // namespace dvr::sound
