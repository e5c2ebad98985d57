// The volume slider and the mute box over a mixer the test stands in for (the
// test sound configuration has none): mute saves and sets 0, unmute and EXIT
// give back exactly what was saved, a missing mixer's -1 is never handed
// back as a volume, and the slider's positions.

#include "media/SpeakerMute.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using dvr::SpeakerMute;
using dvr::VolumeSlider;

class FakeMixer final : public dvr::SpeakerMixer {
public:
    int32_t volume = 40000;
    std::vector<uint32_t> sets;

    int32_t GetVolume() override { return volume; }
    void SetVolume(uint32_t value) override
    {
        sets.push_back(value);
        if (volume >= 0)
            volume = static_cast<int32_t>(value);
    }
};

TEST(SpeakerMute, MuteSavesAndUnmuteRestoresExactlyTheSavedVolume)
{
    FakeMixer mixer;
    SpeakerMute mute(&mixer);
    EXPECT_EQ(mute.StartUp(), (VolumeSlider{40000, true}));
    EXPECT_EQ(mute.OnMute(true), (VolumeSlider{0, false}));
    EXPECT_EQ(mixer.sets, (std::vector<uint32_t>{0}));
    EXPECT_EQ(mute.SavedVolume(), 40000);
    // Changed elsewhere meanwhile: unmuting still gives back what was saved.
    mixer.volume = 123;
    EXPECT_EQ(mute.OnMute(false), (VolumeSlider{40000, true}));
    EXPECT_EQ(mixer.volume, 40000);
    EXPECT_FALSE(mute.Muted());
}

TEST(SpeakerMute, ARepeatedMuteKeepsTheVolumeSavedFirst)
{
    FakeMixer mixer;
    SpeakerMute mute(&mixer);
    mute.OnMute(true);
    EXPECT_EQ(mute.OnMute(true), (VolumeSlider{0, false}));
    EXPECT_EQ(mute.SavedVolume(), 40000);
    EXPECT_EQ(mixer.sets.size(), 1u);
    // Unmuting while not muted gives nothing back.
    mute.OnMute(false);
    mixer.sets.clear();
    mixer.volume = 500;
    EXPECT_EQ(mute.OnMute(false), (VolumeSlider{500, true}));
    EXPECT_TRUE(mixer.sets.empty());
}

TEST(SpeakerMute, ExitWhileMutedRestoresOtherwiseNothing)
{
    FakeMixer mixer;
    SpeakerMute mute(&mixer);
    EXPECT_FALSE(mute.RestoreOnExit().has_value());
    EXPECT_TRUE(mixer.sets.empty());
    mixer.volume = 65535;
    mute.OnMute(true);
    EXPECT_EQ(mute.RestoreOnExit(), (VolumeSlider{65535, true}));
    EXPECT_EQ(mixer.sets, (std::vector<uint32_t>{0, 65535}));
}

TEST(SpeakerMute, NoMixerIsNeverGivenMinusOneAsAVolume)
{
    FakeMixer mixer;
    mixer.volume = -1;
    SpeakerMute mute(&mixer);
    EXPECT_EQ(mute.StartUp(), (VolumeSlider{0, true})); // the slider's minimum
    mute.OnMute(true);
    EXPECT_EQ(mute.SavedVolume(), -1);
    EXPECT_EQ(mute.OnMute(false), (VolumeSlider{0, true}));
    EXPECT_EQ(mixer.sets, (std::vector<uint32_t>{0})); // the mute's 0 only
    mute.OnMute(true);
    EXPECT_TRUE(mute.RestoreOnExit().has_value());
    for (const uint32_t value : mixer.sets)
        EXPECT_LE(value, 65535u);
}

TEST(SpeakerMute, SliderPositionsAreVolumes)
{
    const struct {
        int32_t volume;
        int position;
    } cases[] = {{-1, 0}, {-70000, 0}, {0, 0}, {1, 1}, {32768, 32768}, {65535, 65535},
                 {65536, 65535}, {1 << 30, 65535}};
    for (const auto& c : cases)
        EXPECT_EQ(SpeakerMute::SliderPositionFor(c.volume), c.position) << c.volume;

    FakeMixer mixer;
    SpeakerMute mute(&mixer);
    for (const int position : {0, 1, 30000, 65535, 70000, -5})
        mute.OnSliderMoved(position);
    EXPECT_EQ(mixer.sets, (std::vector<uint32_t>{0, 1, 30000, 65535, 65535, 0}));
}

TEST(SpeakerMute, TheMachineMixerOfTheTestsIsAbsentAndSilent)
{
    // The test sound configuration has no mixer: -1, and nothing breaks.
    SpeakerMute mute;
    EXPECT_EQ(mute.StartUp(), (VolumeSlider{0, true}));
    EXPECT_EQ(mute.OnMute(true), (VolumeSlider{0, false}));
    EXPECT_EQ(mute.SavedVolume(), -1);
    EXPECT_EQ(mute.OnMute(false), (VolumeSlider{0, true}));
}

} // namespace
