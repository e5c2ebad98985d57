#pragma once
// The volume slider and the mute box of both programs, without the widgets:
// the slider spans 0..65535 and stands for the speaker's master volume; the
// mute box saves the volume and sets 0, and clearing it (or leaving the
// program while muted) gives the saved volume back. Each operation returns
// what the slider must show.
//
// A volume of -1 means there is no mixer: the slider then shows its minimum,
// and a saved -1 is never handed to the mixer as a volume.
//
// Threads: the UI thread.

#include "media/SpeakerMixer.h"

#include <cstdint>
#include <optional>

namespace dvr {

// What the volume slider shows.
struct VolumeSlider {
    int position = 0; // 0..65535
    bool enabled = true;
    friend bool operator==(const VolumeSlider&, const VolumeSlider&) = default;
};

class SpeakerMute {
public:
    static constexpr int kSliderMin = 0;
    static constexpr int kSliderMax = 65535;

    // `mixer` null: the machine's mixer. The mixer must outlive this object.
    explicit SpeakerMute(SpeakerMixer* mixer = nullptr);

    // The slider's position for a volume (-1 and anything below 0 give the
    // minimum, anything above 65535 the maximum).
    static int SliderPositionFor(int32_t volume);

    // Start-up: the slider at the current volume, enabled.
    VolumeSlider StartUp();
    // The thumb was released at `position`: the speaker takes that volume.
    VolumeSlider OnSliderMoved(int position);
    // The mute box was clicked; `checked` is its new value. Muting saves the
    // volume and sets 0 (slider 0, disabled); unmuting restores the saved
    // volume (slider there, enabled). A click that does not change the state
    // (muting while muted) changes nothing, so the saved volume is kept.
    VolumeSlider OnMute(bool checked);
    // EXIT / POWER: while muted, the saved volume is given back as on
    // unmuting and the slider returned; nothing when not muted.
    std::optional<VolumeSlider> RestoreOnExit();

    bool Muted() const { return m_muteOn; }
    int32_t SavedVolume() const { return m_savedVolume; }

private:
    VolumeSlider restore();

    SystemSpeakerMixer m_systemMixer;
    SpeakerMixer& m_mixer;
    bool m_muteOn = false;
    int32_t m_savedVolume = -1;
};

} // namespace dvr
