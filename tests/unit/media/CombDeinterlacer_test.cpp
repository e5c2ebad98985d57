#include "media/CombDeinterlacer.h"
#include "media/CombKernels.h"
#include "media/CpuFeatures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace dvr;

using Bytes = std::vector<uint8_t>;

// A picture of `height` lines of `lineBytes` bytes, allocated to the exact size
// so that AddressSanitizer reports any byte read or written past it.
struct Picture {
    size_t lineBytes = 0;
    int height = 0;
    Bytes bytes;

    Picture(size_t lineBytes_, int height_)
        : lineBytes(lineBytes_), height(height_), bytes(lineBytes_ * height_)
    {
    }
    uint8_t* line(int y) { return bytes.data() + y * lineBytes; }
    uint8_t& at(int y, size_t x) { return bytes[y * lineBytes + x]; }
};

// Even lines `even`, odd lines `odd`: a comb everywhere.
Picture combed(size_t lineBytes, int height, uint8_t even = 100, uint8_t odd = 200)
{
    Picture p(lineBytes, height);
    for (int y = 0; y < height; ++y) {
        std::fill_n(p.line(y), lineBytes, y % 2 == 0 ? even : odd);
    }
    return p;
}

// Random pictures of two kinds: uniform noise, and two fields a few steps
// apart (a different step per column) so that many comb values land near the
// threshold.
Picture randomPicture(size_t lineBytes, int height, std::mt19937& rng, bool nearThreshold)
{
    Picture p(lineBytes, height);
    std::uniform_int_distribution<int> byte(0, 255);
    std::uniform_int_distribution<int> step(-30, 30);
    std::uniform_int_distribution<int> noise(-3, 3);
    std::vector<int> base(lineBytes);
    std::vector<int> fieldStep(lineBytes);
    for (size_t x = 0; x < lineBytes; ++x) {
        base[x] = byte(rng);
        fieldStep[x] = step(rng);
    }
    for (int y = 0; y < height; ++y) {
        for (size_t x = 0; x < lineBytes; ++x) {
            const int v =
                nearThreshold ? base[x] + (y % 2 ? fieldStep[x] : 0) + noise(rng) : byte(rng);
            p.at(y, x) = static_cast<uint8_t>(std::clamp(v, 0, 255));
        }
    }
    return p;
}

bool isPacked(CombKernel k)
{
    return k == CombKernel::PackedMmx || k == CombKernel::PackedSse2 || k == CombKernel::PackedAvx2;
}

// The eight-pixel forms with the rounded average.
bool isWide(CombKernel k)
{
    return k != CombKernel::PlanarMmx && k != CombKernel::PackedMmx;
}

// The default setting (weight 1, threshold 73) written from the rule with plain
// int arithmetic: with halved pixels no value leaves 16 bits, so no lane
// wrap-around needs modelling here.
Picture expectedWithDefaultSetting(const Picture& in, CombKernel kernel)
{
    Picture out = in;
    const bool sse2 = isWide(kernel);
    const size_t group = (sse2 ? 8 : 4) * (isPacked(kernel) ? 2 : 1);
    const size_t covered = in.lineBytes / group * group;
    // n = height / 2, n - 1 line pairs: lines 1, 3 .. 2n - 3.
    for (int y = 1; y <= 2 * (in.height / 2) - 3; y += 2) {
        for (size_t x = 0; x < covered; x += isPacked(kernel) ? 2 : 1) {
            const int A = in.bytes[(y - 1) * in.lineBytes + x];
            const int B = in.bytes[y * in.lineBytes + x];
            const int C = in.bytes[(y + 1) * in.lineBytes + x];
            const int a = A / 2, b = B / 2, c = C / 2;
            const int comb = (a - b) * (c - b) - (a - c) * (a - c) / 8;
            if (comb <= 73) {
                continue;
            }
            for (size_t i = x; i < x + (isPacked(kernel) ? 2 : 1); ++i) {
                const int above = in.bytes[(y - 1) * in.lineBytes + i];
                const int below = in.bytes[(y + 1) * in.lineBytes + i];
                out.at(y, i) =
                    static_cast<uint8_t>(sse2 ? (above + below + 1) / 2 : above / 2 + below / 2);
            }
        }
    }
    return out;
}

class CombDeinterlacerTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(InitDeinterlace(0, 1, 73), 0); }
    void TearDown() override { InitDeinterlace(0, 1, 73); }
};

TEST_F(CombDeinterlacerTest, ChangesOddLinesThatHaveALineBelowWithinThePairCount)
{
    // n = height / 2 line pairs less one: lines 1, 3 .. 2n - 3 are tested.
    for (int height : {1, 2, 3, 4, 5, 6, 7, 576, 577}) {
        Picture p = combed(16, height);
        Deinterlace(16, height, p.bytes.data());
        const int lastChanged = 2 * (height / 2) - 3;
        for (int y = 0; y < height; ++y) {
            const bool changed = y % 2 == 1 && y <= lastChanged;
            const uint8_t want = changed || y % 2 == 0 ? 100 : 200;
            ASSERT_TRUE(
                std::all_of(p.line(y), p.line(y) + 16, [&](uint8_t v) { return v == want; }))
                << "height " << height << " line " << y;
        }
    }
}

TEST_F(CombDeinterlacerTest, CombDecisionAtTheDefaultSetting)
{
    struct Column {
        uint8_t above, current, below, result;
    };
    const Column columns[] = {
        {100, 118, 100, 100}, // halved difference 9: 81 > 73, replaced
        {100, 116, 100, 116}, // halved difference 8: 64, stays
        {100, 82, 100, 100},  // darker by 9 halves, replaced
        {80, 100, 120, 100},  // smooth ramp: -150, stays
        {100, 102, 100, 102}, // a line only 2 brighter stays
        {0, 255, 0, 0},       // strongest comb
        {255, 0, 254, 255},   // rounded-up average of 255 and 254
        {7, 7, 7, 7},
    };
    Picture p(8, 4);
    for (size_t x = 0; x < 8; ++x) {
        p.at(0, x) = columns[x].above;
        p.at(1, x) = columns[x].current;
        p.at(2, x) = columns[x].below;
        p.at(3, x) = 42;
    }
    const Picture before = p;
    Deinterlace(8, 4, p.bytes.data());
    for (size_t x = 0; x < 8; ++x) {
        EXPECT_EQ(p.at(1, x), columns[x].result) << "column " << x;
    }
    for (int y : {0, 2, 3}) {
        EXPECT_TRUE(std::equal(p.line(y), p.line(y) + 8, before.bytes.data() + y * 8));
    }
}

TEST_F(CombDeinterlacerTest, WeightAndThresholdAreSignedSixteenBitLanes)
{
    // The ramp 80, 101, 120 scores -150: kept at threshold 73 and at -150,
    // replaced at -151 (signed comparison), replaced at weight 0 (score -100,
    // threshold -101), and kept again when a weight of 65536 + 1 wraps to 1.
    struct Setting {
        int weight, threshold;
        uint8_t result;
    };
    const Setting settings[] = {
        {1, 73, 101}, {1, -150, 101}, {1, -151, 100}, {0, -101, 100}, {65537, -150, 101},
    };
    for (const Setting& s : settings) {
        ASSERT_EQ(InitDeinterlace(0, s.weight, s.threshold), 0);
        Picture p(8, 4);
        std::fill_n(p.line(0), 8, 80);
        std::fill_n(p.line(1), 8, 101);
        std::fill_n(p.line(2), 8, 120);
        Deinterlace(8, 4, p.bytes.data());
        EXPECT_EQ(p.at(1, 0), s.result) << "weight " << s.weight << " threshold " << s.threshold;
    }
}

TEST_F(CombDeinterlacerTest, WholeGroupsOnlyFromTheLineStart)
{
    // Stride 708: the four-pixel form covers all 708 bytes, the SSE2 form bytes
    // 0..703 and leaves the last four.
    struct Case {
        CombKernel kernel;
        size_t covered;
    };
    for (const Case& c : {Case{CombKernel::PlanarMmx, 708}, Case{CombKernel::PlanarSse2, 704},
                          Case{CombKernel::PlanarAvx2, 704}}) {
        Picture p = combed(708, 4);
        RunCombKernel(c.kernel, CombParams{}, p.bytes.data(), 708, 4);
        for (size_t x = 0; x < 708; ++x) {
            ASSERT_EQ(p.at(1, x), x < c.covered ? 100 : 200) << "byte " << x;
        }
    }
    if (GetCpuFeatures() & CpuFeature::Sse2) {
        Picture p = combed(708, 4);
        Deinterlace(708, 4, p.bytes.data());
        EXPECT_EQ(p.at(1, 703), 100);
        EXPECT_EQ(p.at(1, 704), 200);
    }
}

TEST_F(CombDeinterlacerTest, PackedModeAveragesWholeWordsAndBadModesKeepIt)
{
    ASSERT_EQ(InitDeinterlace(2, 1, 73), 0);
    EXPECT_EQ(InitDeinterlace(3, 1, 73), 1);
    EXPECT_EQ(InitDeinterlace(-1, 1, 73), 1);
    // 8 pixels of Y, U, Y, V: even lines luma 100 and chroma 60 / 61, odd lines
    // luma 200 and chroma 180.
    Picture p(16, 4);
    for (int y = 0; y < 4; ++y) {
        for (size_t x = 0; x < 16; x += 2) {
            p.at(y, x) = y % 2 ? 200 : 100;
            p.at(y, x + 1) = y % 2 ? 180 : static_cast<uint8_t>(60 + y / 2);
        }
    }
    Deinterlace(8, 4, p.bytes.data());
    const bool sse2 = (GetCpuFeatures() & CpuFeature::Sse2) != 0;
    for (size_t x = 0; x < 16; x += 2) {
        EXPECT_EQ(p.at(1, x), 100);
        EXPECT_EQ(p.at(1, x + 1), sse2 ? 61 : 30 + 30); // (60 + 61 + 1) / 2 or 30 + 30
        EXPECT_EQ(p.at(3, x), 200);
    }
}

TEST(CombDeinterlacerDeathTest, BeforeInitialisationLeavesThePictureAlone)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child process starts afresh, before any InitDeinterlace.
    EXPECT_EXIT(
        {
            Picture p = combed(16, 8);
            const Picture before = p;
            Deinterlace(16, 8, p.bytes.data());
            std::exit(p.bytes == before.bytes ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(CombDeinterlacerTest, RefusesNullBufferAndNonPositiveSizes)
{
    Deinterlace(16, 8, nullptr);
    Picture p = combed(16, 8);
    const Picture before = p;
    Deinterlace(0, 8, p.bytes.data());
    Deinterlace(-16, 8, p.bytes.data());
    Deinterlace(16, 0, p.bytes.data());
    Deinterlace(16, -8, p.bytes.data());
    EXPECT_EQ(p.bytes, before.bytes);
}

struct Size {
    size_t lineBytes;
    int height;
};

const Size kSizes[] = {
    {1, 1},     {1, 4},    {2, 5},    {3, 7},    {4, 4},    {7, 9},    {8, 4},
    {9, 6},     {15, 3},   {16, 2},   {16, 16},  {17, 17},  {23, 8},   {31, 11},
    {32, 5},    {33, 33},  {47, 10},  {63, 64},  {64, 63},  {100, 13}, {176, 144},
    {177, 145}, {352, 40}, {353, 41}, {704, 48}, {708, 50}, {720, 33}, {721, 7},
};

// The vector forms; those this build or processor lacks are left out.
std::vector<CombKernel> vectorKernels()
{
    std::vector<CombKernel> kernels;
    for (CombKernel k : {CombKernel::PlanarSse2, CombKernel::PackedSse2, CombKernel::PlanarAvx2,
                         CombKernel::PackedAvx2}) {
        if (CombKernelVectorised(k)) {
            kernels.push_back(k);
        }
    }
    return kernels;
}

TEST(CombKernels, VectorFormsMatchTheScalarFormOnRandomPictures)
{
    std::mt19937 rng(1234);
    const CombParams settings[] = {
        {1, 73},   {0, 0}, {3, -5},    {300, 1000}, {-7, INT16_MIN}, {257, INT16_MAX},
        {1, -200}, {1, 0}, {8, 32767}, {9, 74},     {2, 75},         {5, 300},
    };
    if (vectorKernels().empty()) {
        GTEST_SKIP() << "no vector form in this build";
    }
    for (CombKernel kernel : vectorKernels()) {
        for (const Size& size : kSizes) {
            // Packed lines hold two bytes per pixel.
            const size_t lineBytes = size.lineBytes * (isPacked(kernel) ? 2 : 1);
            for (const CombParams& params : settings) {
                for (bool nearThreshold : {false, true}) {
                    const Picture in = randomPicture(lineBytes, size.height, rng, nearThreshold);
                    Picture vector = in;
                    Picture scalar = in;
                    RunCombKernel(kernel, params, vector.bytes.data(), lineBytes, size.height);
                    RunCombKernelScalar(kernel, params, scalar.bytes.data(), lineBytes,
                                        size.height);
                    ASSERT_EQ(vector.bytes, scalar.bytes)
                        << "kernel " << int(kernel) << " line " << lineBytes << " x " << size.height
                        << " weight " << params.weight << " threshold " << params.threshold;
                    for (int y = 0; y < size.height; y += 2) {
                        ASSERT_TRUE(std::equal(vector.line(y), vector.line(y) + lineBytes,
                                               in.bytes.data() + y * lineBytes));
                    }
                }
            }
        }
    }
}

TEST(CombKernels, VectorFormsMatchTheScalarFormOnEveryPixelTriple)
{
    // Every (above, current, below) byte triple once per setting. Pixel i of
    // the even lines holds i >> 8 and i & 0xFF by turns, so every odd line
    // meets every (above, below) pair; the odd lines of one picture hold 32
    // values of current, eight pictures all 256. Settings near the edges of
    // the vector forms' shortcut. The scalar result is worked out once per
    // picture and every vector form of that layout must give it.
    const CombParams settings[] = {{1, 73}, {1, 75}, {8, 0}, {8, 32767}, {9, 73}};
    const std::vector<CombKernel> kernels = vectorKernels();
    if (kernels.empty()) {
        GTEST_SKIP() << "no vector form in this build";
    }
    constexpr int kCurrentsPerPicture = 32;
    constexpr int kHeight = 2 * kCurrentsPerPicture + 2; // n - 1 = 32 line pairs
    for (bool packed : {false, true}) {
        const CombKernel reference = packed ? CombKernel::PackedSse2 : CombKernel::PlanarSse2;
        const size_t step = packed ? 2 : 1;
        const size_t lineBytes = 256 * 256 * step;
        Picture base(lineBytes, kHeight);
        Picture scalar(lineBytes, kHeight);
        Picture vector(lineBytes, kHeight);
        for (int y = 0; y < kHeight; ++y) {
            for (size_t i = 0; i < 256 * 256; ++i) {
                if (y % 2 == 0) {
                    base.at(y, i * step) = static_cast<uint8_t>(y % 4 == 0 ? i >> 8 : i);
                }
                if (packed) {
                    base.at(y, i * 2 + 1) = static_cast<uint8_t>(i * (3 + 2 * (y % 5)));
                }
            }
        }
        for (const CombParams& params : settings) {
            for (int first = 0; first < 256; first += kCurrentsPerPicture) {
                for (int k = 0; k < kCurrentsPerPicture; ++k) {
                    for (size_t i = 0; i < 256 * 256; ++i) {
                        base.at(2 * k + 1, i * step) = static_cast<uint8_t>(first + k);
                    }
                }
                scalar.bytes = base.bytes;
                RunCombKernelScalar(reference, params, scalar.bytes.data(), lineBytes, kHeight);
                for (CombKernel kernel : kernels) {
                    if (isPacked(kernel) != packed) {
                        continue;
                    }
                    vector.bytes = base.bytes;
                    RunCombKernel(kernel, params, vector.bytes.data(), lineBytes, kHeight);
                    ASSERT_TRUE(vector.bytes == scalar.bytes)
                        << "kernel " << int(kernel) << " current " << first << ".."
                        << first + kCurrentsPerPicture - 1 << " weight " << params.weight
                        << " threshold " << params.threshold;
                }
            }
        }
    }
}

TEST(CombKernels, EveryFormFollowsThePlainRuleAtTheDefaultSetting)
{
    std::mt19937 rng(99);
    for (CombKernel kernel :
         {CombKernel::PlanarMmx, CombKernel::PlanarSse2, CombKernel::PackedMmx,
          CombKernel::PackedSse2, CombKernel::PlanarAvx2, CombKernel::PackedAvx2}) {
        for (const Size& size : kSizes) {
            const size_t lineBytes = size.lineBytes * (isPacked(kernel) ? 2 : 1);
            for (bool nearThreshold : {false, true}) {
                const Picture in = randomPicture(lineBytes, size.height, rng, nearThreshold);
                Picture out = in;
                RunCombKernel(kernel, CombParams{1, 73}, out.bytes.data(), lineBytes, size.height);
                ASSERT_EQ(out.bytes, expectedWithDefaultSetting(in, kernel).bytes)
                    << "kernel " << int(kernel) << " line " << lineBytes << " x " << size.height;
            }
        }
    }
}

TEST(CombKernels, FourAndEightPixelFormsDifferByAtMostOne)
{
    std::mt19937 rng(7);
    const std::pair<CombKernel, CombKernel> pairs[] = {
        {CombKernel::PlanarMmx, CombKernel::PlanarSse2},
        {CombKernel::PackedMmx, CombKernel::PackedSse2},
    };
    for (const auto& [narrow, wide] : pairs) {
        for (int trial = 0; trial < 20; ++trial) {
            const Picture in = randomPicture(64, 24, rng, trial % 2 == 0);
            Picture a = in;
            Picture b = in;
            RunCombKernel(narrow, CombParams{}, a.bytes.data(), 64, 24);
            RunCombKernel(wide, CombParams{}, b.bytes.data(), 64, 24);
            int changed = 0;
            for (size_t i = 0; i < in.bytes.size(); ++i) {
                ASSERT_LE(std::abs(a.bytes[i] - b.bytes[i]), 1) << "byte " << i;
                changed += b.bytes[i] != in.bytes[i];
            }
            EXPECT_GT(changed, 0);
        }
    }
}

TEST_F(CombDeinterlacerTest, SixteenDecodeThreadsWhileTheSettingIsRewritten)
{
    // The player's decode threads deinterlace their own copies while the UI
    // thread (here: this one) initialises again with the same values.
    std::mt19937 rng(5);
    std::vector<Picture> inputs;
    std::vector<Picture> expected;
    for (int t = 0; t < 16; ++t) {
        inputs.push_back(randomPicture(704, 96, rng, t % 2 == 0));
        expected.push_back(inputs.back());
        Deinterlace(704, 96, expected.back().bytes.data());
    }
    std::atomic<bool> stop{false};
    std::atomic<int> mismatches{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 16; ++t) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < 20; ++round) {
                Picture p = inputs[t];
                Deinterlace(704, 96, p.bytes.data());
                if (p.bytes != expected[t].bytes) {
                    ++mismatches;
                }
            }
        });
    }
    std::thread ui([&] {
        while (!stop) {
            InitDeinterlace(0, 1, 73);
            std::this_thread::yield();
        }
    });
    for (std::thread& t : threads) {
        t.join();
    }
    stop = true;
    ui.join();
    EXPECT_EQ(mismatches, 0);
}

} // namespace
