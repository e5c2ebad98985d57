/*
 * Reads and sets the playback volume of the default mixer on a scale of 0 to 65535. Each call
 * opens the mixer, looks for a control and closes the mixer again on return, so nothing is kept
 * between calls. The two conversion functions are pure arithmetic and need no mixer.
 */
#include "platform/sound/SpeakerVolume.h"

#include <algorithm>
#include <alsa/asoundlib.h>
#include <memory>

namespace dvr::sound {

namespace {

struct MixerClose {
    void operator()(snd_mixer_t* mixer) const { snd_mixer_close(mixer); }
};
using MixerHandle = std::unique_ptr<snd_mixer_t, MixerClose>;

// The default mixer, loaded; null when there is none.
MixerHandle openMixer()
{
    snd_mixer_t* raw = nullptr;
    if (snd_mixer_open(&raw, 0) < 0)
        return nullptr;
    // Owned before the next steps, so that a failure in them still closes the mixer.
    MixerHandle mixer(raw);
    if (snd_mixer_attach(raw, "default") < 0 ||
        snd_mixer_selem_register(raw, nullptr, nullptr) < 0 || snd_mixer_load(raw) < 0)
        return nullptr;
    return mixer;
}

// The speaker volume control and its range; null when the mixer has none.
snd_mixer_elem_t* findVolume(snd_mixer_t* mixer, long& min, long& max)
{
    snd_mixer_selem_id_t* id = nullptr;
    if (snd_mixer_selem_id_malloc(&id) < 0)
        return nullptr;
    snd_mixer_elem_t* found = nullptr;
    // The first name with a usable range wins. A rejected control may already have written min and
    // max, so they count only when an element is returned. The element belongs to the mixer and
    // must not outlive it.
    for (const char* name : {"Master", "Speaker", "PCM"}) {
        snd_mixer_selem_id_set_name(id, name);
        snd_mixer_selem_id_set_index(id, 0);
        snd_mixer_elem_t* element = snd_mixer_find_selem(mixer, id);
        if (element && snd_mixer_selem_has_playback_volume(element) &&
            snd_mixer_selem_get_playback_volume_range(element, &min, &max) >= 0 && max > min) {
            found = element;
            break;
        }
    }
    snd_mixer_selem_id_free(id);
    return found;
}

} // namespace

std::optional<long> mixerValueFor(uint32_t volume, long min, long max)
{
    if (volume > kMaxSpeakerVolume || max <= min)
        return std::nullopt;
    const long long span = static_cast<long long>(max) - min;
    // Adding half the divisor rounds to the nearest: on 0..100, volume 32768 gives (3276800 +
    // 32767) / 65535 = 50.
    return min + static_cast<long>((volume * span + kMaxSpeakerVolume / 2) / kMaxSpeakerVolume);
}

int32_t volumeFromMixer(long value, long min, long max)
{
    if (max <= min)
        return 0;
    const long long span = static_cast<long long>(max) - min;
    // Clamping keeps the result within the scale: 120 on a range of 0..100 counts as 100 and gives
    // 65535.
    const long long offset = std::clamp<long long>(static_cast<long long>(value) - min, 0, span);
    return static_cast<int32_t>((offset * kMaxSpeakerVolume + span / 2) / span);
}

} // namespace dvr::sound

int32_t GetSpeakerVolume()
{
    const dvr::sound::MixerHandle mixer = dvr::sound::openMixer();
    long min = 0;
    long max = 0;
    snd_mixer_elem_t* element = mixer ? dvr::sound::findVolume(mixer.get(), min, max) : nullptr;
    long value = 0;
    // The front left channel stands for the whole control.
    if (!element ||
        snd_mixer_selem_get_playback_volume(element, SND_MIXER_SCHN_FRONT_LEFT, &value) < 0)
        return -1;
    return dvr::sound::volumeFromMixer(value, min, max);
}

bool SetSpeakerVolume(uint32_t value)
{
    if (value > dvr::sound::kMaxSpeakerVolume)
        return false;
    const dvr::sound::MixerHandle mixer = dvr::sound::openMixer();
    long min = 0;
    long max = 0;
    snd_mixer_elem_t* element = mixer ? dvr::sound::findVolume(mixer.get(), min, max) : nullptr;
    const std::optional<long> mixerValue = dvr::sound::mixerValueFor(value, min, max);
    return element && mixerValue &&
           snd_mixer_selem_set_playback_volume_all(element, *mixerValue) >= 0;
}
