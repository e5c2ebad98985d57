#pragma once
// The speaker's master volume as the volume slider and the mute box see it:
// 0..65535, or -1 when there is no mixer. SystemSpeakerMixer is the machine's
// (GetSpeakerVolume / SetSpeakerVolume); tests give SpeakerMute their own.

#include <cstdint>

namespace dvr {

class SpeakerMixer {
public:
    virtual ~SpeakerMixer() = default;
    // 0..65535, or -1 when the volume cannot be read.
    virtual int32_t GetVolume() = 0;
    // Sets the volume (0..65535); failures are silent.
    virtual void SetVolume(uint32_t volume) = 0;
};

class SystemSpeakerMixer final : public SpeakerMixer {
public:
    int32_t GetVolume() override;
    void SetVolume(uint32_t volume) override;
};

} // namespace dvr
