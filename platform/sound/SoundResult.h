#pragma once
// Results of the sound layer. Nothing in platform/sound throws or shows a
// message: callers turn a result into their own words.

namespace dvr::sound {

enum class SoundResult {
    ok,
    stopped,   // a wait for the device was woken by the owner's stop request
    noDevice,  // the PCM could not be opened (none, busy, or refused by the system)
    badFormat, // the device refused the sample format, channel count, rate or buffering
    ioError,   // a transfer failed for good (after the bounded recovery) or the device stalled
    notOpen,   // the device was never opened or is already closed
    badWave,   // WAVE bytes that are malformed or not 8/16-bit PCM, mono or stereo
};

// A short English text for logs and tests ("no device"...).
const char* toString(SoundResult result);

} // namespace dvr::sound
