#pragma once
// Plays a WAVE sound held in memory on the default PCM, from start to end: the
// call returns once the sound has been played (or has failed). Any thread may
// call it; each call opens its own device.

#include "platform/sound/SoundResult.h"

#include <cstdint>
#include <span>

namespace dvr::sound {

// badWave (nothing opened) when parseWave() refuses the bytes; the device's
// result otherwise. A WAVE without sound frames plays nothing and gives ok.
SoundResult playWave(std::span<const uint8_t> waveBytes);

} // namespace dvr::sound
