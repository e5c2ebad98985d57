// WAVE parsing and playback against sox: files that sox writes parse to the
// very samples sox itself decodes from them and play into the test device
// unchanged; malformed files (truncated, bad or huge sizes, wrong formats)
// are refused without touching the device, and no mutation of a good file
// makes the parser read outside it.

#include "platform/sound/WaveFile.h"
#include "platform/sound/WavePlayer.h"
#include "tests/fixtures/AlsaTestFiles.h"
#include "tests/fixtures/ExternalTool.h"
#include "tests/fixtures/SoundPrinters.h"
#include "tests/fixtures/TestSupport.h"

#include <gtest/gtest.h>
#include <random>

using namespace dvr::sound;
using dvr::test::AlsaTestFiles;

namespace {

struct SoxWave {
    std::vector<uint8_t> wave; // the file sox wrote
    std::vector<uint8_t> raw;  // its samples as sox decodes them
};

// A two-tone sound written by sox in the given layout, and sox's own reading
// of its samples.
SoxWave soxWave(const dvr::test::TempDir& dir, const std::string& name, unsigned channels,
                unsigned rate, unsigned bits)
{
    const std::string wav = (dir / (name + ".wav")).string();
    const std::string raw = (dir / (name + ".raw")).string();
    const std::string encoding = bits == 8 ? "unsigned-integer" : "signed-integer";
    const auto made = dvr::test::runTool(
        "sox -n -r " + std::to_string(rate) + " -c " + std::to_string(channels) + " -b " +
        std::to_string(bits) + " -e " + encoding + " '" + wav +
        "' synth 0.3 sine 440 sine 660 && sox '" + wav + "' -t raw '" + raw + "'");
    EXPECT_EQ(made.exitCode, 0) << made.output;
    if (made.exitCode != 0)
        return {};
    return {dvr::test::readFile(wav), dvr::test::readFile(raw)};
}

void putLE32(std::vector<uint8_t>& bytes, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

void putLE16(std::vector<uint8_t>& bytes, size_t at, uint16_t value)
{
    bytes[at] = static_cast<uint8_t>(value);
    bytes[at + 1] = static_cast<uint8_t>(value >> 8);
}

class WaveFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        mono8 = soxWave(dir, "mono8", 1, 11025, 8);
        stereo16 = soxWave(dir, "stereo16", 2, 22050, 16);
        ASSERT_FALSE(mono8.wave.empty());
        ASSERT_FALSE(stereo16.wave.empty());
        // sox writes the canonical 44-byte header: fmt at 12, data at 36.
        ASSERT_EQ(std::string(stereo16.wave.begin() + 36, stereo16.wave.begin() + 40), "data");
    }

    dvr::test::TempDir dir;
    SoxWave mono8;
    SoxWave stereo16;
};

} // namespace

TEST_F(WaveFile, SoxFilesParseToSoxsOwnSamples)
{
    struct Case {
        const SoxWave* sox;
        SampleFormat sample;
        unsigned channels;
        unsigned rate;
    };
    for (const Case c : {Case{&mono8, SampleFormat::u8, 1, 11025},
                         Case{&stereo16, SampleFormat::s16le, 2, 22050}}) {
        WaveSound sound;
        ASSERT_EQ(parseWave(c.sox->wave, sound), WaveResult::ok);
        EXPECT_EQ(sound.format.sample, c.sample);
        EXPECT_EQ(sound.format.channels, c.channels);
        EXPECT_EQ(sound.format.rate, c.rate);
        EXPECT_EQ(std::vector<uint8_t>(sound.samples.begin(), sound.samples.end()), c.sox->raw);
    }
    // sox's 8-bit file has an odd data size and the pad byte after it.
    EXPECT_EQ(mono8.raw.size() % 2, 1u);
}

TEST_F(WaveFile, OtherChunksAndChunkOrderAreSkipped)
{
    // An odd-sized chunk (with its pad byte) before fmt, and data before fmt.
    const std::vector<uint8_t>& good = stereo16.wave;
    const std::vector<uint8_t> fmt(good.begin() + 12, good.begin() + 36);
    const std::vector<uint8_t> data(good.begin() + 36, good.end());
    std::vector<uint8_t> wave = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E',
                                 'L', 'I', 'S', 'T', 3, 0, 0, 0, 'a', 'b', 'c', 0};
    wave.insert(wave.end(), data.begin(), data.end());
    wave.insert(wave.end(), fmt.begin(), fmt.end());
    putLE32(wave, 4, static_cast<uint32_t>(wave.size() - 8));
    WaveSound sound;
    ASSERT_EQ(parseWave(wave, sound), WaveResult::ok);
    EXPECT_EQ(sound.format.channels, 2u);
    EXPECT_EQ(std::vector<uint8_t>(sound.samples.begin(), sound.samples.end()), stereo16.raw);

    // Trailing bytes after the RIFF data are not sound; a part frame is dropped.
    std::vector<uint8_t> longer = stereo16.wave;
    putLE32(longer, 40, static_cast<uint32_t>(stereo16.raw.size() - 3));
    putLE32(longer, 4, static_cast<uint32_t>(longer.size() - 8 - 3));
    ASSERT_EQ(parseWave(longer, sound), WaveResult::ok);
    EXPECT_EQ(sound.samples.size(), stereo16.raw.size() - 4);
}

TEST_F(WaveFile, MalformedFilesAreRefused)
{
    const std::vector<uint8_t>& good = stereo16.wave;
    const auto size = static_cast<uint32_t>(good.size());
    struct Case {
        const char* what;
        std::function<void(std::vector<uint8_t>&)> damage;
        WaveResult expected;
    };
    const std::vector<Case> cases = {
        {"empty", [](auto& w) { w.clear(); }, WaveResult::truncated},
        {"11 bytes", [](auto& w) { w.resize(11); }, WaveResult::truncated},
        {"header only", [](auto& w) { w.resize(12); }, WaveResult::truncated},
        {"cut in the data", [](auto& w) { w.resize(w.size() - 100); }, WaveResult::truncated},
        {"cut in a chunk header", [](auto& w) { w.resize(40); }, WaveResult::truncated},
        {"RIFX", [](auto& w) { w[3] = 'X'; }, WaveResult::notRiffWave},
        {"AVI instead of WAVE", [](auto& w) { w[8] = 'A', w[9] = 'V', w[10] = 'I', w[11] = ' '; },
         WaveResult::notRiffWave},
        {"huge RIFF size", [](auto& w) { putLE32(w, 4, 0xFFFFFFFF); }, WaveResult::truncated},
        {"RIFF size below its own header", [](auto& w) { putLE32(w, 4, 2); },
         WaveResult::badChunkSize},
        {"RIFF size ends inside the fmt chunk", [](auto& w) { putLE32(w, 4, 20); },
         WaveResult::badChunkSize},
        {"huge fmt size", [](auto& w) { putLE32(w, 16, 0xFFFFFFFF); }, WaveResult::badChunkSize},
        {"huge data size", [](auto& w) { putLE32(w, 40, 0xFFFFFFF0); }, WaveResult::badChunkSize},
        {"data one byte past the end", [size](auto& w) { putLE32(w, 40, size - 44 + 1); },
         WaveResult::badChunkSize},
        {"short fmt", [](auto& w) { putLE32(w, 16, 8); }, WaveResult::noFormat},
        {"no fmt", [](auto& w) { w[12] = 'x'; }, WaveResult::noFormat},
        {"no data", [](auto& w) { w[36] = 'x'; }, WaveResult::noData},
        {"ADPCM", [](auto& w) { putLE16(w, 20, 2); }, WaveResult::notPcm},
        {"extensible", [](auto& w) { putLE16(w, 20, 0xFFFE); }, WaveResult::notPcm},
        {"24-bit", [](auto& w) { putLE16(w, 34, 24), putLE16(w, 32, 6); },
         WaveResult::unsupportedFormat},
        {"3 channels", [](auto& w) { putLE16(w, 22, 3), putLE16(w, 32, 6); },
         WaveResult::unsupportedFormat},
        {"0 channels", [](auto& w) { putLE16(w, 22, 0), putLE16(w, 32, 0); },
         WaveResult::unsupportedFormat},
        {"rate 0", [](auto& w) { putLE32(w, 24, 0); }, WaveResult::unsupportedFormat},
        {"huge rate", [](auto& w) { putLE32(w, 24, 0x7FFFFFFF); }, WaveResult::unsupportedFormat},
        {"block align 0", [](auto& w) { putLE16(w, 32, 0); }, WaveResult::unsupportedFormat},
        {"block align 1000", [](auto& w) { putLE16(w, 32, 1000); }, WaveResult::unsupportedFormat},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> wave = good;
        c.damage(wave);
        WaveSound sound;
        EXPECT_EQ(parseWave(wave, sound), c.expected) << c.what;
        EXPECT_TRUE(sound.samples.empty()) << c.what;
    }
}

TEST_F(WaveFile, NoMutationReadsOutsideTheFile)
{
    // Every length of a good file, and random damage to its header and sizes,
    // run under the address sanitizer: any sound found lies inside the bytes.
    for (const SoxWave* sox : {&mono8, &stereo16}) {
        for (size_t length = 0; length <= 200; ++length) {
            const std::vector<uint8_t> cut(sox->wave.begin(),
                                           sox->wave.begin() + std::min(length, sox->wave.size()));
            WaveSound sound;
            parseWave(cut, sound);
        }
    }
    std::mt19937 generator(7);
    for (int round = 0; round < 5000; ++round) {
        std::vector<uint8_t> wave = round % 2 ? mono8.wave : stereo16.wave;
        const int changes = 1 + static_cast<int>(generator() % 4);
        for (int i = 0; i < changes; ++i)
            wave[generator() % 48] = static_cast<uint8_t>(generator());
        if (generator() % 3 == 0)
            wave.resize(generator() % wave.size());
        WaveSound sound;
        if (parseWave(wave, sound) == WaveResult::ok) {
            ASSERT_GE(sound.samples.data(), wave.data());
            ASSERT_LE(sound.samples.data() + sound.samples.size(), wave.data() + wave.size());
            ASSERT_EQ(sound.samples.size() % sound.format.frameBytes(), 0u);
        }
    }
}

TEST_F(WaveFile, PlaysIntoTheDeviceUnchanged)
{
    // The test device (file plugin, raw) keeps the format the WAVE asked for,
    // so what lands is the file's own samples, whatever their layout and rate.
    for (const SoxWave* sox : {&mono8, &stereo16}) {
        AlsaTestFiles files;
        ASSERT_EQ(playWave(sox->wave), SoundResult::ok);
        const std::vector<uint8_t> played = files.played();
        const auto offset = dvr::test::findBytes(played, std::span(sox->raw).first(64));
        ASSERT_TRUE(offset.has_value()) << played.size() << " bytes played";
        ASSERT_GE(played.size(), *offset + sox->raw.size());
        EXPECT_TRUE(std::equal(sox->raw.begin(), sox->raw.end(), played.begin() + *offset));
    }
}

TEST_F(WaveFile, RefusedFilesNeverReachTheDevice)
{
    AlsaTestFiles files;
    std::vector<uint8_t> truncated = stereo16.wave;
    truncated.resize(truncated.size() / 2);
    std::vector<uint8_t> hugeData = stereo16.wave;
    putLE32(hugeData, 40, 0xFFFFFFF0);
    for (const auto* wave : {&truncated, &hugeData}) {
        EXPECT_EQ(playWave(*wave), SoundResult::badWave);
    }
    EXPECT_EQ(playWave({}), SoundResult::badWave);
    EXPECT_FALSE(std::filesystem::exists(files.playbackFile()));
}
