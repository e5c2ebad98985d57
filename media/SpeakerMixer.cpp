/*
 * Forwards the mixer interface to the platform's speaker volume functions, keeping no state.
 */
#include "media/SpeakerMixer.h"

#include "platform/sound/SpeakerVolume.h"

namespace dvr {

int32_t SystemSpeakerMixer::GetVolume()
{
    return GetSpeakerVolume();
}

void SystemSpeakerMixer::SetVolume(uint32_t volume)
{
    SetSpeakerVolume(volume);
}

} // namespace dvr
