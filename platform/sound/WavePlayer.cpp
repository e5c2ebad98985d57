/*
 * Parses the WAVE bytes, then opens a playback device of its own, writes the frames, waits for
 * them to drain and closes it.
 */
#include "platform/sound/WavePlayer.h"

#include "platform/sound/PcmDevice.h"
#include "platform/sound/WaveFile.h"

namespace dvr::sound {

SoundResult playWave(std::span<const uint8_t> waveBytes)
{
    WaveSound sound;
    if (parseWave(waveBytes, sound) != WaveResult::ok)
        return SoundResult::badWave;
    if (sound.frames() == 0)
        return SoundResult::ok;
    PcmDevice device;
    SoundResult result =
        device.open(PcmStream::playback, sound.format, playbackBuffering(sound.format.rate));
    if (result != SoundResult::ok)
        return result;
    result = device.write(sound.samples.data(), sound.frames(), nullptr);
    if (result == SoundResult::ok)
        result = device.drain();
    // Runs after a failed write or drain too; the earlier error then wins over what close()
    // reports.
    const SoundResult closed = device.close();
    return result == SoundResult::ok ? closed : result;
}

} // namespace dvr::sound
