#include "platform/sound/WavePlayer.h"

#include "platform/sound/PcmDevice.h"
#include "platform/sound/WaveFile.h"

#include <algorithm>

namespace dvr::sound {

SoundResult playWave(std::span<const uint8_t> waveBytes)
{
    WaveSound sound;
    if (parseWave(waveBytes, sound) != WaveResult::ok)
        return SoundResult::badWave;
    if (sound.frames() == 0)
        return SoundResult::ok;
    // A ring of about 200 ms in periods of 50 ms, whatever the rate.
    const unsigned long period = std::max(1u, sound.format.rate / 20);
    PcmDevice device;
    SoundResult result = device.open(PcmStream::playback, sound.format, {period, 4 * period});
    if (result != SoundResult::ok)
        return result;
    result = device.write(sound.samples.data(), sound.frames(), nullptr);
    if (result == SoundResult::ok)
        result = device.drain();
    const SoundResult closed = device.close();
    return result == SoundResult::ok ? closed : result;
}

} // namespace dvr::sound
