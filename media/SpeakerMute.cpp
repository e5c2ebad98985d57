/*
 * Turns each user action into mixer calls and the slider state to show, keeping the mute flag and
 * the saved volume between them. Unmuting and exit share restore, which clears the flag, so a
 * second RestoreOnExit does nothing.
 */
#include "media/SpeakerMute.h"

#include <algorithm>

namespace dvr {

SpeakerMute::SpeakerMute(SpeakerMixer* mixer) : m_mixer(mixer ? *mixer : m_systemMixer) {}

int SpeakerMute::SliderPositionFor(int32_t volume)
{
    return std::clamp<int32_t>(volume, kSliderMin, kSliderMax);
}

VolumeSlider SpeakerMute::StartUp()
{
    return {SliderPositionFor(m_mixer.GetVolume()), true};
}

VolumeSlider SpeakerMute::OnSliderMoved(int position)
{
    const int volume = SliderPositionFor(position);
    m_mixer.SetVolume(static_cast<uint32_t>(volume));
    return {volume, !m_muteOn};
}

VolumeSlider SpeakerMute::OnMute(bool checked)
{
    if (checked == m_muteOn)
        return m_muteOn ? VolumeSlider{kSliderMin, false}
                        : VolumeSlider{SliderPositionFor(m_mixer.GetVolume()), true};
    if (!checked)
        return restore();
    // Read before the 0 is set; the other order would save the 0.
    m_savedVolume = m_mixer.GetVolume();
    m_mixer.SetVolume(0);
    m_muteOn = true;
    return {kSliderMin, false};
}

std::optional<VolumeSlider> SpeakerMute::RestoreOnExit()
{
    if (!m_muteOn)
        return std::nullopt;
    return restore();
}

VolumeSlider SpeakerMute::restore()
{
    // -1: there was no mixer when muting; nothing to give back.
    if (m_savedVolume >= 0)
        m_mixer.SetVolume(static_cast<uint32_t>(std::min<int32_t>(m_savedVolume, kSliderMax)));
    m_muteOn = false;
    // A saved -1 puts the slider at 0, still enabled and no longer muted.
    return {SliderPositionFor(m_savedVolume), true};
}

} // namespace dvr
