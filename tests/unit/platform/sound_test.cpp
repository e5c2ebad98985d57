// The ALSA layer on the test configuration (file plugin over null): frames
// written land in the playback file in order, capture reads the capture file
// in order, a missing capture file is no device, a stop request ends a
// transfer, a failing device gives an error instead of spinning; and the
// speaker volume: absent here, and its 0..65535 scale restores a saved volume
// without drift on any mixer range.

#include "platform/sound/PcmDevice.h"
#include "platform/sound/SpeakerVolume.h"
#include "tests/fixtures/AlsaTestFiles.h"
#include "tests/fixtures/SoundSignals.h"
#include "tests/fixtures/ScopedEnv.h"
#include "tests/fixtures/SoundPrinters.h"
#include "tests/fixtures/TestSupport.h"

#include <cerrno>
#include <cstring>
#include <gtest/gtest.h>
#include <numeric>

using namespace dvr::sound;
using dvr::WakeEvent;
using dvr::test::AlsaTestFiles;

namespace {

const PcmFormat kMono16{SampleFormat::s16le, 1, 8000};

std::vector<int16_t> noise(size_t count, unsigned seed)
{
    const std::vector<uint8_t> bytes = dvr::test::randomBytes(seed, 2 * count);
    std::vector<int16_t> samples(count);
    std::memcpy(samples.data(), bytes.data(), bytes.size());
    return samples;
}

} // namespace

TEST(PcmDevice, PlayedFramesLandInThePlaybackFileInOrder)
{
    AlsaTestFiles files;
    const std::vector<int16_t> signal = noise(12345, 1);
    PcmDevice device;
    ASSERT_EQ(device.open(PcmStream::playback, kMono16, {400, 1600}), SoundResult::ok)
        << device.lastErrorText();
    // Several writes of odd sizes, each larger or smaller than the ring.
    size_t at = 0;
    for (const size_t part : {1000u, 7u, 5000u, 6338u}) {
        ASSERT_EQ(device.write(reinterpret_cast<const uint8_t*>(signal.data() + at), part, nullptr),
                  SoundResult::ok);
        at += part;
    }
    ASSERT_EQ(at, signal.size());
    EXPECT_EQ(device.close(), SoundResult::ok);

    const std::vector<uint8_t> played = files.played();
    const std::vector<uint8_t> expected = dvr::test::pcm16Bytes(signal);
    const auto offset = dvr::test::findBytes(played, std::span(expected).first(64));
    ASSERT_TRUE(offset.has_value()) << played.size() << " bytes played";
    ASSERT_GE(played.size(), *offset + expected.size());
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), played.begin() + *offset));
}

TEST(PcmDevice, CaptureReadsTheCaptureFileInOrder)
{
    AlsaTestFiles files;
    const std::vector<int16_t> recorded = noise(9000, 2);
    dvr::test::writeFile(files.captureFile(), dvr::test::pcm16Bytes(recorded));
    PcmDevice device;
    ASSERT_EQ(device.open(PcmStream::capture, kMono16, {2048, 6144}), SoundResult::ok)
        << device.lastErrorText();
    ASSERT_EQ(device.start(), SoundResult::ok);
    std::vector<int16_t> got(recorded.size());
    ASSERT_EQ(device.read(reinterpret_cast<uint8_t*>(got.data()), 4000, nullptr), SoundResult::ok);
    ASSERT_EQ(device.read(reinterpret_cast<uint8_t*>(got.data() + 4000), 5000, nullptr),
              SoundResult::ok);
    EXPECT_EQ(got, recorded);
}

TEST(PcmDevice, MissingCaptureFileIsNoDevice)
{
    AlsaTestFiles files; // the capture file is never written
    PcmDevice device;
    EXPECT_EQ(device.open(PcmStream::capture, kMono16, {2048, 6144}), SoundResult::noDevice);
    EXPECT_EQ(device.lastError(), -ENOENT) << device.lastErrorText();
    EXPECT_FALSE(device.isOpen());
    uint8_t sample[2];
    EXPECT_EQ(device.read(sample, 1, nullptr), SoundResult::notOpen);
}

TEST(PcmDevice, RefusedFormatsAndWrongDirections)
{
    AlsaTestFiles files;
    PcmDevice device;
    EXPECT_EQ(device.open(PcmStream::playback, {SampleFormat::s16le, 0, 8000}, {}),
              SoundResult::badFormat);
    EXPECT_EQ(device.open(PcmStream::playback, {SampleFormat::s16le, 1, 0}, {}),
              SoundResult::badFormat);
    ASSERT_EQ(device.open(PcmStream::playback, kMono16, {}), SoundResult::ok);
    uint8_t sample[2] = {};
    EXPECT_EQ(device.read(sample, 1, nullptr), SoundResult::ioError);
}

TEST(PcmDevice, SignalledWakeStopsATransfer)
{
    AlsaTestFiles files;
    dvr::test::writeFile(files.captureFile(), dvr::test::pcm16Bytes(noise(100, 3)));
    WakeEvent wake;
    ASSERT_TRUE(wake.valid());
    wake.signal();
    PcmDevice playback;
    ASSERT_EQ(playback.open(PcmStream::playback, kMono16, {}), SoundResult::ok);
    const std::vector<int16_t> samples(100);
    EXPECT_EQ(playback.write(reinterpret_cast<const uint8_t*>(samples.data()), 100, &wake),
              SoundResult::stopped);
    PcmDevice capture;
    ASSERT_EQ(capture.open(PcmStream::capture, kMono16, {50, 200}), SoundResult::ok);
    std::vector<int16_t> got(100);
    EXPECT_EQ(capture.read(reinterpret_cast<uint8_t*>(got.data()), 100, &wake),
              SoundResult::stopped);
    // Cleared, the same event lets transfers through again.
    wake.clear();
    EXPECT_EQ(playback.write(reinterpret_cast<const uint8_t*>(samples.data()), 100, &wake),
              SoundResult::ok);
}

TEST(PcmDevice, FailingOutputIsAnErrorNotASpin)
{
    AlsaTestFiles files;
    // The file plugin opens its file at the first write; a folder that does not
    // exist makes every write fail from then on.
    dvr::test::ScopedEnv nowhere(
        "DVR_ALSA_PLAYBACK_FILE",
        (files.playbackFile().parent_path() / "missing" / "x.raw").string());
    PcmDevice device;
    ASSERT_EQ(device.open(PcmStream::playback, kMono16, {400, 1600}), SoundResult::ok);
    const std::vector<int16_t> samples(8000);
    SoundResult result = SoundResult::ok;
    for (int i = 0; i < 20 && result == SoundResult::ok; ++i)
        result =
            device.write(reinterpret_cast<const uint8_t*>(samples.data()), samples.size(), nullptr);
    EXPECT_EQ(result, SoundResult::ioError);
    EXPECT_NE(device.lastError(), 0);
    EXPECT_FALSE(device.lastErrorText().empty());
}

TEST(SpeakerVolume, AbsentWithoutAMixer)
{
    // The test configuration has no control device.
    EXPECT_EQ(GetSpeakerVolume(), -1);
    EXPECT_FALSE(SetSpeakerVolume(0));
    EXPECT_FALSE(SetSpeakerVolume(40000));
    EXPECT_EQ(GetSpeakerVolume(), -1);
}

TEST(SpeakerVolume, MinusOneIsNeverAVolume)
{
    // A saved "no mixer" (-1) comes back as 0xFFFFFFFF and must not become
    // full volume on a mixer that appeared meanwhile.
    EXPECT_FALSE(mixerValueFor(static_cast<uint32_t>(-1), 0, 87).has_value());
    EXPECT_FALSE(mixerValueFor(65536, 0, 87).has_value());
    EXPECT_FALSE(SetSpeakerVolume(static_cast<uint32_t>(-1)));
    EXPECT_FALSE(mixerValueFor(100, 5, 5).has_value()); // an empty range
}

TEST(SpeakerVolume, ScaleEndsAndSavedVolumesRoundTrip)
{
    struct Range {
        long min;
        long max;
    };
    // Typical hardware (0..31, 0..87, 0..255), PulseAudio's 0..65536, a dB-like
    // negative range, the finest and coarsest.
    for (const Range range : {Range{0, 31}, Range{0, 87}, Range{0, 255}, Range{0, 65536},
                              Range{-10239, 400}, Range{0, 1}, Range{0, 1000000}}) {
        SCOPED_TRACE(std::to_string(range.min) + ".." + std::to_string(range.max));
        EXPECT_EQ(mixerValueFor(0, range.min, range.max), range.min);
        EXPECT_EQ(mixerValueFor(65535, range.min, range.max), range.max);
        EXPECT_EQ(volumeFromMixer(range.min, range.min, range.max), 0);
        EXPECT_EQ(volumeFromMixer(range.max, range.min, range.max), 65535);
        EXPECT_EQ(volumeFromMixer(range.max + 10, range.min, range.max), 65535);
        EXPECT_EQ(volumeFromMixer(range.min - 10, range.min, range.max), 0);
        // Mute saves what GetSpeakerVolume reads; unmute sets it again: the
        // mixer must then read back the same saved volume, for every setting.
        const long step = std::max(1L, (range.max - range.min) / 5000);
        for (long value = range.min; value <= range.max; value += step) {
            const int32_t saved = volumeFromMixer(value, range.min, range.max);
            const auto restored = mixerValueFor(static_cast<uint32_t>(saved), range.min, range.max);
            ASSERT_TRUE(restored.has_value());
            ASSERT_EQ(volumeFromMixer(*restored, range.min, range.max), saved) << value;
            if (range.max - range.min <= 65535) {
                ASSERT_EQ(*restored, value);
            }
        }
        // And every slider position lands on the nearest mixer step.
        for (uint32_t volume = 0; volume <= 65535; volume += 97) {
            const double exact =
                range.min + volume * static_cast<double>(range.max - range.min) / 65535.0;
            ASSERT_LE(std::abs(*mixerValueFor(volume, range.min, range.max) - exact), 0.5)
                << volume;
        }
    }
}
