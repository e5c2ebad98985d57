#include "viewer/setup/core/FrameRateBudget.h"

#include <gtest/gtest.h>

#include <array>
#include <random>
#include <vector>

namespace {

using dvr::setup::FrameRateBudget;

constexpr bool kPal = true;
constexpr bool kNtsc = false;

// Every channel of `count` recording at "FULL" with the fastest rate.
RecordSettings allFullAtFastest(int count)
{
    RecordSettings r;
    for (int i = 0; i < count; ++i) {
        r.use[static_cast<std::size_t>(i)] = 1;
        r.resolution[static_cast<std::size_t>(i)] = 0;
        r.frameRate[static_cast<std::size_t>(i)] = 0;
    }
    return r;
}

std::vector<int> rates(const RecordSettings& r, int count)
{
    return std::vector<int>(r.frameRate.begin(), r.frameRate.begin() + count);
}

TEST(FrameRateBudget, BudgetByChannelsModelAndFormat)
{
    struct Case {
        int channels;
        uint32_t model;
        int pal;
        int ntsc;
    };
    const Case cases[] = {
        {4, 0x00000004, 200, 240},
        {8, 0x000B0008, 200, 240}, // third byte 11
        {8, 0x000B0081, 200, 240}, // third byte 11 wins over a first byte of 0x81
        {8, 0x00000081, 800, 960},
        {8, 0x81000000, 400, 480}, // 0x81 in the top byte is not the first byte
        {8, 0x00000008, 400, 480},
        {16, 0x00000016, 400, 480},
        {0, 0, 400, 480},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FrameRateBudget(c.channels, c.model, kPal).FrameBudget(), c.pal)
            << c.channels << " " << std::hex << c.model;
        EXPECT_EQ(FrameRateBudget(c.channels, c.model, kNtsc).FrameBudget(), c.ntsc)
            << c.channels << " " << std::hex << c.model;
    }
}

TEST(FrameRateBudget, LoadOfResolutionAndRate)
{
    const FrameRateBudget pal(4, 4, kPal);
    const FrameRateBudget ntsc(4, 4, kNtsc);
    // index: PAL fps, NTSC fps (7 and 8 only reported, 1 fps; 9 and above 0)
    const std::array<std::array<int, 3>, 12> fps{{{0, 25, 30}, {1, 13, 15}, {2, 8, 10},
                                                   {3, 5, 6}, {4, 3, 3}, {5, 2, 2}, {6, 1, 1},
                                                   {7, 1, 1}, {8, 1, 1}, {9, 0, 0},
                                                   {200, 0, 0}, {255, 0, 0}}};
    for (const auto& [index, palFps, ntscFps] : fps) {
        EXPECT_EQ(pal.FrameLoad(0, index), 4 * palFps) << index;
        EXPECT_EQ(ntsc.FrameLoad(0, index), 4 * ntscFps) << index;
    }
    EXPECT_EQ(pal.FrameLoad(1, 0), 50);  // HALF
    EXPECT_EQ(pal.FrameLoad(2, 0), 25);  // NORMAL
    EXPECT_EQ(pal.FrameLoad(3, 0), 100); // anything else weighs as FULL
    EXPECT_EQ(pal.FrameLoad(255, 1), 52);

    RecordSettings r = allFullAtFastest(4);
    r.use[1] = 0;      // "Disable" does not count
    r.use[5] = 1;      // beyond the channel count does not count
    r.resolution[2] = 2;
    EXPECT_EQ(pal.TotalFrameLoad(r), 100 + 25 + 100);
}

TEST(FrameRateBudget, FourChannelsPalEndAtEightFps)
{
    const FrameRateBudget budget(4, 4, kPal);
    RecordSettings r = allFullAtFastest(4);
    ASSERT_EQ(budget.TotalFrameLoad(r), 400);
    budget.BalanceFrameRates(r, 0);
    EXPECT_EQ(rates(r, 4), (std::vector<int>{0, 2, 2, 2}));
    EXPECT_EQ(budget.TotalFrameLoad(r), 196);
}

TEST(FrameRateBudget, FourChannelsNtscFitExactly)
{
    const FrameRateBudget budget(4, 4, kNtsc);
    RecordSettings r = allFullAtFastest(4);
    budget.BalanceFrameRates(r, 2);
    EXPECT_EQ(rates(r, 4), (std::vector<int>{2, 2, 0, 2}));
    EXPECT_EQ(budget.TotalFrameLoad(r), 240);
}

TEST(FrameRateBudget, EightChannelsWithThirdModelByte11)
{
    const FrameRateBudget budget(8, 0x000B0008, kPal);
    RecordSettings r = allFullAtFastest(8);
    budget.BalanceFrameRates(r, 0);
    EXPECT_EQ(rates(r, 8), (std::vector<int>{0, 3, 3, 4, 4, 4, 4, 4}));
    EXPECT_EQ(budget.TotalFrameLoad(r), 200);
}

TEST(FrameRateBudget, EightChannelsOfModel0x81KeepTheirRates)
{
    for (bool pal : {kPal, kNtsc}) {
        const FrameRateBudget budget(8, 0x00000081, pal);
        RecordSettings r = allFullAtFastest(8);
        budget.BalanceFrameRates(r, 0);
        EXPECT_EQ(rates(r, 8), std::vector<int>(8, 0));
    }
    // Model 8 has half the budget: the same state is lowered.
    const FrameRateBudget small(8, 0x00000008, kPal);
    RecordSettings r = allFullAtFastest(8);
    small.BalanceFrameRates(r, 0);
    EXPECT_LE(small.TotalFrameLoad(r), 400);
    EXPECT_NE(rates(r, 8), std::vector<int>(8, 0));
}

TEST(FrameRateBudget, SixteenChannelsNtscAllEndAtSixFps)
{
    const FrameRateBudget budget(16, 22, kNtsc);
    RecordSettings r = allFullAtFastest(16);
    ASSERT_EQ(budget.TotalFrameLoad(r), 1920);
    budget.BalanceFrameRates(r, 0);
    std::vector<int> expected(16, 3);
    expected[0] = 0;
    EXPECT_EQ(rates(r, 16), expected);
    EXPECT_EQ(budget.TotalFrameLoad(r), 480);
}

TEST(FrameRateBudget, DisablingAChannelSpeedsNoneUp)
{
    const FrameRateBudget budget(4, 4, kPal);
    RecordSettings r = allFullAtFastest(4);
    budget.BalanceFrameRates(r, 0);
    const RecordSettings before = r;
    r.use[1] = 0; // channel 2 "Disable", balancing for channel 2 shown
    budget.BalanceFrameRates(r, 1);
    EXPECT_EQ(rates(r, 4), rates(before, 4));
    EXPECT_EQ(budget.TotalFrameLoad(r), 196 - 32);
}

// A channel count the walk does not cover (only 4 of 12 recording channels are
// visited): the load never fits, and the walk still ends after a pass without
// a change.
TEST(FrameRateBudget, WalkEndsWhenNothingMoreCanBeLowered)
{
    const FrameRateBudget budget(12, 0, kPal);
    RecordSettings r = allFullAtFastest(12);
    budget.BalanceFrameRates(r, 0);
    EXPECT_EQ(rates(r, 12), (std::vector<int>{0, 2, 2, 2, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_GT(budget.TotalFrameLoad(r), budget.FrameBudget());
}

// On random states of every recorder kind: the result fits the budget, the
// shown channel, channels that do not record and channels at or past the limit
// are unchanged, and no channel got faster.
TEST(FrameRateBudget, RandomStatesFitWithoutSpeedingAnyChannelUp)
{
    struct Kind {
        int channels;
        uint32_t model;
    };
    const Kind kinds[] = {{4, 4}, {8, 8}, {8, 0x81}, {8, 0x000B0008}, {16, 22}};
    std::mt19937 random(16106);
    std::uniform_int_distribution<int> use(0, 3), resolution(0, 3), rate(0, 10), any(0, 255);
    for (int round = 0; round < 400; ++round) {
        const Kind& kind = kinds[static_cast<std::size_t>(round) % std::size(kinds)];
        const bool pal = (round / 5) % 2 == 0;
        const FrameRateBudget budget(kind.channels, kind.model, pal);
        RecordSettings r;
        for (std::size_t i = 0; i < 16; ++i) {
            r.use[i] = static_cast<uint8_t>(use(random));
            r.resolution[i] = static_cast<uint8_t>(resolution(random) == 3 ? any(random)
                                                                            : resolution(random));
            r.frameRate[i] = static_cast<uint8_t>(rate(random) == 10 ? any(random) : rate(random));
        }
        const int shown = static_cast<int>(static_cast<unsigned>(random()) %
                                           static_cast<unsigned>(kind.channels));
        const RecordSettings before = r;
        budget.BalanceFrameRates(r, shown);

        EXPECT_LE(budget.TotalFrameLoad(r), budget.FrameBudget()) << "round " << round;
        for (int i = 0; i < 16; ++i) {
            const auto c = static_cast<std::size_t>(i);
            EXPECT_GE(r.frameRate[c], before.frameRate[c]) << "round " << round << " ch " << i;
            if (i == shown || i >= kind.channels || before.use[c] == 0 ||
                before.frameRate[c] >= budget.slowestIndex())
                EXPECT_EQ(r.frameRate[c], before.frameRate[c]) << "round " << round << " ch " << i;
            else
                EXPECT_LE(r.frameRate[c], budget.slowestIndex());
        }
        EXPECT_EQ(r.use, before.use);
        EXPECT_EQ(r.resolution, before.resolution);
    }
}

} // namespace
