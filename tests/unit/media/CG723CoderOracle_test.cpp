// CG723Coder against independent coders. spandsp's G.726 coder follows the
// standard's fixed-point description to the bit, and checks every code we send
// and every sample we decode. sox's G.723 decoder reads our packed bytes as a
// player of .au files does. FFmpeg's G.726 coder sets the bar for the sound
// quality of our encoder. sox and FFmpeg run as programs on files in a
// temporary folder.
//
// sox reads the codes of a Sun .au file (encoding 25, 3-bit G.723) least
// significant bits first, each byte above the bits left from the last: the
// recorder's packing too (codes 1..7, 0 give D1 58 1F), so our bytes go into
// the .au file unchanged.
//
// sox departs from the standard in one place: its predictor multiplier gives a
// coefficient of magnitude 0 the exponent 1 where the standard gives 0 (spandsp
// and we give 0). The two then differ only when such a coefficient meets a loud
// signal: not in speech at ordinary levels, where sox must match us sample for
// sample, but in overloaded sound and in random codes.
//
// The standard turns the 14-bit reconstructed signal into 16 bits by a shift
// that wraps to the other sign when the prediction overshoots full scale; all
// three tools keep that click. Ours is limited at full scale there and equal
// everywhere else.

#include "media/CG723Coder.h"

#include "tests/fixtures/G723Tools.h"
#include "tests/fixtures/SoundSignals.h"
#include "tests/fixtures/TestSupport.h"
#include "tests/unit/media/G723TestHelpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iostream>
#include <string>
#include <vector>

// After <cmath> and <cstdint>: spandsp's headers use the fixed-width types
// without including them, and stand in for the rounding functions otherwise.
#ifdef DVR_HAVE_SPANDSP
#include <spandsp/telephony.h>
#include <spandsp/bitstream.h>
#include <spandsp/g726.h>
#endif

namespace {

using namespace dvr::test;

// Every decoder must read a stream the same way: from our encoder and from
// FFmpeg's, at every level up to heavy clipping, and code patterns no encoder
// sends (random codes, runs of one code, the largest steps up and down in turn).
struct NamedStream {
    std::string name;
    Bytes codes;
    // Ordinary speech levels, where sox's departure from the standard never
    // shows: sox must then match us sample for sample.
    bool ordinary;
};

struct NamedSignal {
    std::string name;
    Samples samples;
};

std::vector<NamedSignal> signals()
{
    Samples faint(4000);
    const Bytes noise = randomBytes(3, faint.size());
    for (size_t i = 0; i < faint.size(); ++i)
        faint[i] = static_cast<int16_t>(noise[i] % 7 - 3);
    return {
        {"quiet speech", speechLike(1, 3000, 8)},
        {"speech", speechLike(2, 8000, 8)},
        {"loud speech peaking near full scale", speechLike(3, 12000, 8)},
        {"clipped speech", speechLike(4, 40000, 8)},
        {"bursts and silence", burstsAndSilence(5)},
        {"digital silence", Samples(4000, 0)},
        {"faint noise of a few steps", faint},
    };
}

class G723OracleTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* tool : {"sox", "ffmpeg"})
            ASSERT_TRUE(haveTool(tool)) << tool << " is not installed; scripts/setup installs it";
#ifndef DVR_HAVE_SPANDSP
        FAIL() << "spandsp was not found when building; scripts/setup installs libspandsp-dev";
#endif
    }

    Samples soxDecode(const Bytes& codes) { return soxDecodeG723(m_dir.path(), codes); }
    Bytes ffmpegEncode(const Samples& samples, const std::string& format)
    {
        return ffmpegEncodeG726(m_dir.path(), samples, format);
    }
    Samples ffmpegDecode(const Bytes& codes, const std::string& format)
    {
        return ffmpegDecodeG726(m_dir.path(), codes, format);
    }

    // spandsp's coder at 24 kbit/s on linear samples, one code a byte.
    static std::vector<int> spandspEncode(const Samples& samples)
    {
        std::vector<int> codes;
#ifdef DVR_HAVE_SPANDSP
        g726_state_t* state = g726_init(nullptr, 24000, G726_ENCODING_LINEAR, G726_PACKING_NONE);
        Bytes out(samples.size());
        const int n = g726_encode(state, out.data(), samples.data(), int(samples.size()));
        g726_free(state);
        codes.assign(out.begin(), out.begin() + n);
#endif
        return codes;
    }

    static Samples spandspDecode(const std::vector<int>& codes)
    {
        Samples samples;
#ifdef DVR_HAVE_SPANDSP
        g726_state_t* state = g726_init(nullptr, 24000, G726_ENCODING_LINEAR, G726_PACKING_NONE);
        const Bytes in(codes.begin(), codes.end());
        samples.resize(in.size());
        const int n = g726_decode(state, samples.data(), in.data(), int(in.size()));
        g726_free(state);
        samples.resize(n);
#endif
        return samples;
    }

    std::vector<NamedStream> streams()
    {
        // Codes 3, 4, 3, 4, ...: w = 0x8E38E3 in every group.
        Bytes alternating(300);
        for (size_t i = 0; i < alternating.size(); ++i)
            alternating[i] = static_cast<uint8_t>(0x8E38E3 >> (8 * (i % 3)));
        std::vector<NamedStream> all;
        for (const auto& [name, samples] : signals()) {
            const bool loud = name == "clipped speech" || name == "bursts and silence";
            all.push_back({"ours: " + name, encodeFresh(samples), !loud});
        }
        all.push_back(
            {"FFmpeg's: speech", ffmpegEncode(speechLike(6, 8000, 8), "g726le"), true});
        all.push_back({"FFmpeg's: clipped speech", ffmpegEncode(speechLike(7, 30000, 8), "g726le"),
                       false});
        all.push_back({"codes 1..7, 0", {0xD1, 0x58, 0x1F}, true});
        all.push_back({"random codes", randomBytes(42, 6000), false});
        all.push_back({"code 0 only", Bytes(300, 0x00), true});
        all.push_back({"code 7 only", Bytes(300, 0xFF), true});
        all.push_back({"alternating codes 3 and 4", alternating, true});
        return all;
    }

    TempDir m_dir;
};

TEST_F(G723OracleTest, EncodesLikeSpandsp)
{
    for (const auto& [name, signal] : signals()) {
        SCOPED_TRACE(name);
        const Samples samples(signal.begin(), signal.begin() + signal.size() / 8 * 8);
        const std::vector<int> ours = unpackCodes(encodeFresh(samples));
        const std::vector<int> reference = spandspEncode(samples);
        ASSERT_EQ(ours.size(), samples.size());
        ASSERT_EQ(reference.size(), samples.size());
        const auto [mine, theirs] = std::mismatch(ours.begin(), ours.end(), reference.begin());
        EXPECT_TRUE(mine == ours.end()) << "first different code at sample "
                                        << (mine - ours.begin()) << ": ours " << *mine
                                        << ", spandsp's " << *theirs;
    }
}

TEST_F(G723OracleTest, DecodesLikeSpandspAndSox)
{
    for (const auto& stream : streams()) {
        SCOPED_TRACE(stream.name);
        ASSERT_FALSE(stream.codes.empty());
        const Samples ours = decodeFresh(stream.codes);
        ASSERT_EQ(ours.size(), stream.codes.size() * 8 / 3);
        EXPECT_TRUE(sameExceptOvershoot(ours, spandspDecode(unpackCodes(stream.codes))));

        const Samples sox = soxDecode(stream.codes);
        if (stream.ordinary) {
            EXPECT_TRUE(sameExceptOvershoot(ours, sox));
        } else {
            ASSERT_EQ(sox.size(), ours.size());
            std::cout << stream.name << ": " << countDifferences(ours, sox) << " of "
                      << ours.size() << " samples differ from sox's\n";
        }
    }
}

// Sample counts that are not a multiple of eight: the bytes they add hold the
// low bits of the trailing codes, as the same codes sit in a whole group, and
// sox reads back from them the codes they hold whole.
TEST_F(G723OracleTest, TrailingPartialGroupsHoldTheLowBitsOfTheirCodes)
{
    const Samples speech = speechLike(8, 9000, 2);
    for (int32_t rest = 0; rest < 8; ++rest) {
        SCOPED_TRACE("trailing samples: " + std::to_string(rest));
        const Samples part(speech.begin(), speech.begin() + 800 + rest);
        const Samples padded(speech.begin(), speech.begin() + 808);

        const Bytes codes = encodeFresh(part);
        ASSERT_EQ(codes.size(), size_t(300 + rest * 3 / 8));
        const Bytes whole = encodeFresh(padded);
        EXPECT_EQ(codes, Bytes(whole.begin(), whole.begin() + codes.size()));

        const Samples ours = decodeFresh(codes);
        EXPECT_EQ(ours.size(), codes.size() * 8 / 3);
        EXPECT_TRUE(sameExceptOvershoot(ours, soxDecode(codes)));
        const Samples wholeDecoded = decodeFresh(whole);
        EXPECT_EQ(ours, Samples(wholeDecoded.begin(), wholeDecoded.begin() + ours.size()));
    }
}

// Utterances at changing levels, as a microphone gives them, through our coder
// and through FFmpeg's. FFmpeg's arithmetic is not the standard's to the bit,
// and on speech at ordinary levels the two land a few tenths of a dB apart
// either way, so there ours may trail by at most half a dB. Where the peaks
// overload the coder, FFmpeg's output wraps to the other sign and ours is
// limited, so ours must be at least as good.
TEST_F(G723OracleTest, SpeechQualityIsAtLeastFfmpegs)
{
    const struct {
        const char* name;
        std::vector<double> levels;
        double allowedShortfallDb;
    } cases[] = {
        {"ordinary levels", {2000, 6000, 10000, 4000, 8000, 3000}, 0.5},
        {"overloaded peaks", {6000, 20000, 10000, 30000, 4000, 16000}, 0.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Samples speech;
        for (size_t i = 0; i < c.levels.size(); ++i) {
            const Samples part = speechLike(20 + static_cast<uint32_t>(i), c.levels[i], 4);
            speech.insert(speech.end(), part.begin(), part.end());
        }
        speech.resize(speech.size() / 8 * 8);

        const double ours = snrDb(speech, decodeFresh(encodeFresh(speech)));
        const Samples ffmpeg = ffmpegDecode(ffmpegEncode(speech, "g726"), "g726");
        ASSERT_GE(ffmpeg.size(), speech.size() * 9 / 10);
        const double reference = snrDb(speech, ffmpeg);
        std::cout << c.name << ": ours " << ours << " dB, FFmpeg " << reference << " dB\n";
        EXPECT_GE(ours, reference - c.allowedShortfallDb)
            << "ours " << ours << " dB, FFmpeg " << reference << " dB";
        EXPECT_GT(ours, 12.0);
    }
}

// Clipped speech makes the prediction overshoot full scale: there spandsp and
// sox wrap the sample to the other sign, a loud click, and ours is limited.
TEST_F(G723OracleTest, OvershootIsLimitedWhereTheToolsWrap)
{
    const Bytes codes = encodeFresh(speechLike(4, 40000, 8));
    const Samples ours = decodeFresh(codes);
    const Samples spandsp = spandspDecode(unpackCodes(codes));
    ASSERT_EQ(ours.size(), spandsp.size());
    size_t overshoots = 0;
    for (size_t i = 0; i < ours.size(); ++i) {
        if (ours[i] == spandsp[i])
            continue;
        ++overshoots;
        EXPECT_TRUE((ours[i] == 32767 && spandsp[i] < 0) || (ours[i] == -32768 && spandsp[i] > 0))
            << "sample " << i << ": ours " << ours[i] << ", spandsp's " << spandsp[i];
    }
    EXPECT_GT(overshoots, 0u) << "no overshoot any more; make the sound louder";
}

} // namespace
