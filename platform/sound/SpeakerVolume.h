#pragma once
// The speaker's master volume on the default mixer, as the volume slider and
// the mute box use it: 0 to 65535 over the whole range of the mixer's playback
// volume control ("Master", else "Speaker", else "PCM"). Failures are silent:
// no mixer, no such control, or a refused change leave everything as it was.

#include <cstdint>
#include <optional>

// The volume 0..65535, or -1 when there is no mixer or no volume control.
int32_t GetSpeakerVolume();

// Sets every channel of the control to `value`. Values above 65535 are not
// volumes (the -1 of GetSpeakerVolume() arrives here as 0xFFFFFFFF) and change
// nothing. Returns whether the volume was set.
bool SetSpeakerVolume(uint32_t value);

namespace dvr::sound {

inline constexpr uint32_t kMaxSpeakerVolume = 65535;

// The mixer value for `volume` on a control that ranges over min..max (max >
// min), rounded to the nearest; nullopt for a volume above 65535.
std::optional<long> mixerValueFor(uint32_t volume, long min, long max);

// The volume 0..65535 of a mixer value, rounded to the nearest (values outside
// min..max count as the nearer end). Reading back what mixerValueFor() set
// gives the same volume again, so a saved volume is restored without drift.
int32_t volumeFromMixer(long value, long min, long max);

} // namespace dvr::sound
