// The two event sounds, read by sox: the layout each id promises, under one
// second, not silent; and they play through the WAVE player into the test
// device sample for sample. Other ids have no sound.

#include "media/EventSound.h"
#include "platform/sound/WavePlayer.h"
#include "tests/fixtures/AlsaTestFiles.h"
#include "tests/fixtures/ExternalTool.h"
#include "tests/fixtures/TestSupport.h"

#include <gtest/gtest.h>
#include <sstream>

namespace {

// A value that soxi or sox's stat prints after `label`.
double soxValue(const std::string& output, const std::string& label)
{
    const size_t at = output.find(label);
    if (at == std::string::npos)
        return -1;
    const size_t colon = output.find(':', at);
    return std::stod(output.substr(colon + 1));
}

} // namespace

TEST(EventSound, SoxReadsTheLayoutEachIdPromises)
{
    struct Case {
        int id;
        int channels;
        int rate;
        int bits;
    };
    dvr::test::TempDir dir;
    for (const Case c : {Case{223, 1, 11025, 8}, Case{224, 2, 22050, 16}}) {
        SCOPED_TRACE(c.id);
        const std::span<const uint8_t> wave = dvr::eventSound(c.id);
        ASSERT_FALSE(wave.empty());
        const std::filesystem::path file = dir / (std::to_string(c.id) + ".wav");
        dvr::test::writeFile(file, {wave.begin(), wave.end()});
        // Also written where a person can listen to them after a run.
        dvr::test::writeFile(dvr::test::outputDir() /
                                 ("event-sound-" + std::to_string(c.id) + ".wav"),
                             {wave.begin(), wave.end()});

        const auto info = dvr::test::runTool("soxi -c '" + file.string() + "' && soxi -r '" +
                                             file.string() + "' && soxi -b '" + file.string() +
                                             "' && soxi -D '" + file.string() + "'");
        ASSERT_EQ(info.exitCode, 0) << info.output;
        std::istringstream lines(info.output);
        int channels = 0;
        int rate = 0;
        int bits = 0;
        double seconds = 0;
        lines >> channels >> rate >> bits >> seconds;
        EXPECT_EQ(channels, c.channels);
        EXPECT_EQ(rate, c.rate);
        EXPECT_EQ(bits, c.bits);
        EXPECT_GT(seconds, 0.5);
        EXPECT_LT(seconds, 1.0);

        const auto stat = dvr::test::runTool("sox '" + file.string() + "' -n stat 2>&1");
        ASSERT_EQ(stat.exitCode, 0) << stat.output;
        const double rms = soxValue(stat.output, "RMS     amplitude");
        const double peak = soxValue(stat.output, "Maximum amplitude");
        EXPECT_GT(rms, 0.1) << stat.output;   // clearly audible
        EXPECT_LT(peak, 0.99) << stat.output; // and not clipped
    }
}

TEST(EventSound, PlaysIntoTheDeviceAndUnknownIdsHaveNoSound)
{
    for (const int id : {223, 224}) {
        SCOPED_TRACE(id);
        dvr::test::AlsaTestFiles files;
        const std::span<const uint8_t> wave = dvr::eventSound(id);
        ASSERT_GT(wave.size(), 44u);
        ASSERT_EQ(dvr::sound::playWave(wave), dvr::sound::SoundResult::ok);
        const std::vector<uint8_t> played = files.played();
        const std::span<const uint8_t> samples = wave.subspan(44);
        const auto offset = dvr::test::findBytes(played, samples.first(64));
        ASSERT_TRUE(offset.has_value());
        ASSERT_GE(played.size(), *offset + samples.size());
        EXPECT_TRUE(std::equal(samples.begin(), samples.end(), played.begin() + *offset));
    }
    // Made once: every call hands out the same bytes.
    EXPECT_EQ(dvr::eventSound(223).data(), dvr::eventSound(223).data());
    for (const int id : {0, 222, 225, -1})
        EXPECT_TRUE(dvr::eventSound(id).empty()) << id;
}
