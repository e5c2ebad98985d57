#pragma once
// The viewer's two event sounds as complete WAVE files in memory, by the id
// the event code uses: 223, the alarm (PCM, mono, 8-bit, 11025 Hz, 0.91 s: three
// two-tone beeps) and 224, motion (PCM, stereo, 16-bit, 22050 Hz, 0.63 s: a
// two-note chime that moves from left to right). They are our own tones,
// computed on first use; dvr::sound::playWave() plays them.

#include <cstdint>
#include <span>

namespace dvr {

// The WAVE bytes of sound `id`; empty for any other id. The bytes stay valid
// for the life of the program. Any thread.
std::span<const uint8_t> eventSound(int id);

} // namespace dvr
