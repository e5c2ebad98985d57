// The live view's pacing against a deadline, on made-up timelines: no test
// here sleeps or reads a clock.

#include "viewer/live/FramePacer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

using dvr::FramePacer;
using std::chrono::milliseconds;
using Time = FramePacer::Clock::time_point;

const Time kStart = Time{} + std::chrono::hours(1);

struct Block {
    int arrival;           // ms from the start
    std::vector<int> work; // ms of work for each picture
};

// Blocks of `frames` pictures, `period` ms apart, each `late[k]` ms after its
// place (the last value repeats), each picture `work` ms of work.
std::vector<Block> blocks(int count, int frames, int period, const std::vector<int>& late, int work)
{
    std::vector<Block> out;
    for (int k = 0; k < count; ++k) {
        const int delay =
            late.empty() ? 0 : late[std::min<size_t>(static_cast<size_t>(k), late.size() - 1)];
        out.push_back({k * period + delay, std::vector<int>(static_cast<size_t>(frames), work)});
    }
    return out;
}

// Runs blocks through the pacer as a stream thread does: it reads a block
// (and so sees it arrive) when the block has come in and the block before it
// is presented; each picture's work takes its time, then the thread waits
// until the picture is due when that is later. Returns the presentation
// times in ms from the start.
std::vector<int64_t> present(const std::vector<Block>& input, milliseconds interval,
                             FramePacer pacer = {})
{
    std::vector<int64_t> shown;
    Time now = kStart;
    for (const Block& block : input) {
        now = std::max(now, kStart + milliseconds(block.arrival));
        pacer.startBlock(now, static_cast<int>(block.work.size()), interval);
        for (int w : block.work) {
            now += milliseconds(w);
            now = std::max(now, pacer.next(now, interval));
            shown.push_back(std::chrono::duration_cast<milliseconds>(now - kStart).count());
        }
    }
    return shown;
}

std::vector<int64_t> gaps(const std::vector<int64_t>& shown)
{
    std::vector<int64_t> out;
    for (size_t i = 1; i < shown.size(); ++i)
        out.push_back(shown[i] - shown[i - 1]);
    return out;
}

} // namespace

TEST(FramePacer, TheAllowanceIsTwoFramesAtMostOneBlock)
{
    EXPECT_EQ(FramePacer::allowance(5, milliseconds(39)), milliseconds(78));
    EXPECT_EQ(FramePacer::allowance(1, milliseconds(39)), milliseconds(39));
    EXPECT_EQ(FramePacer::allowance(0, milliseconds(39)), milliseconds(0));
    EXPECT_EQ(FramePacer::allowance(25, milliseconds(0)), milliseconds(0));
}

TEST(FramePacer, BlocksWithinTheAllowanceArePresentedOneIntervalApart)
{
    // Blocks of 5 pictures every 200 ms, each up to the allowance (80 ms) less
    // the 3 ms work of its first picture late, in no order.
    const std::vector<int> late = {0, 77, 12, 60, 0, 77, 35, 5, 70, 20, 77, 0, 50, 77, 77, 1};
    const std::vector<int64_t> shown =
        present(blocks(static_cast<int>(late.size()), 5, 200, late, 3), milliseconds(40));
    ASSERT_EQ(shown.size(), 5 * late.size());
    EXPECT_EQ(shown.front(), 80); // the allowance behind the first block's arrival
    const std::vector<int64_t> between = gaps(shown);
    for (size_t i = 0; i < between.size(); ++i)
        ASSERT_EQ(between[i], 40) << "picture " << i + 1;
}

TEST(FramePacer, ALateBlockMovesTheTimelineWithoutABurst)
{
    struct Case {
        const char* what;
        int late;        // ms the fourth block comes in after its place
        int64_t firstAt; // when its first picture is shown
    };
    const Case cases[] = {
        // Beyond the allowance, within three intervals of the timeline: shown
        // as soon as its work is done.
        {"beyond the allowance", 150, 600 + 150 + 3},
        // More than three intervals behind: a new timeline, the allowance
        // behind this block's arrival.
        {"stalled", 500, 600 + 500 + 80},
    };
    for (const Case& c : cases) {
        std::vector<int> late(12, 0);
        late[3] = c.late;
        // The blocks after it come on time, but none before the late one.
        late[4] = std::max(0, c.late - 200);
        const std::vector<int64_t> shown = present(blocks(12, 5, 200, late, 3), milliseconds(40));
        EXPECT_EQ(shown[15], c.firstAt) << c.what;
        const std::vector<int64_t> between = gaps(shown);
        // No burst: never two pictures closer than one interval.
        EXPECT_GE(*std::min_element(between.begin(), between.end()), 40) << c.what;
        // The gap is the time the block was late, once.
        EXPECT_EQ(std::count_if(between.begin(), between.end(), [](int64_t g) { return g > 45; }),
                  1)
            << c.what;
    }
}

TEST(FramePacer, TheAllowanceHoldsAgainstIntervalsShorterThanTheFrames)
{
    // The table's 39 ms against a recorder that sends 25 frames a second (a
    // block of 5 every 200 ms) with up to 20 ms of jitter: the timeline
    // falls behind the blocks now and then, shows that block at once and
    // slows down a little until the allowance is back.
    std::vector<int> late;
    for (int k = 0; k < 300; ++k)
        late.push_back((k * 7) % 21);
    const std::vector<int64_t> shown = present(blocks(300, 5, 200, late, 2), milliseconds(39));
    const std::vector<int64_t> between = gaps(shown);
    EXPECT_GE(*std::min_element(between.begin(), between.end()), 39);
    // Every gap beyond the stretched interval is a block that came too late.
    const auto lateBlocks =
        std::count_if(between.begin(), between.end(), [](int64_t g) { return g > 41; });
    EXPECT_LE(lateBlocks, 300 / 15) << "blocks shown late";
    // The channel keeps the recorder's rate: it ends less than the allowance
    // and a block behind the last arrival.
    EXPECT_LE(shown.back() - (299 * 200 + late.back()), 78 + 200);
}

TEST(FramePacer, SlowWorkIsCaughtUpNoFasterThanHalfAnInterval)
{
    struct Case {
        const char* what;
        std::vector<int> work;
        std::vector<int64_t> shown;
        int interval = 40;
    };
    const Case cases[] = {
        // One slow picture (60 ms of work) in a block that came in at 0: it
        // goes out late, the next one catches up.
        {"short delay", {5, 5, 60, 5, 5, 5}, {80, 120, 180, 200, 240, 280}},
        // 100 ms: the pictures behind it follow half an interval apart until
        // the timeline is met again.
        {"longer delay", {5, 5, 100, 5, 5, 5}, {80, 120, 220, 240, 260, 280}},
        // Half of 39 ms rounds up to 20.
        {"odd interval", {5, 5, 100, 5, 5, 5}, {78, 117, 217, 237, 257, 277}, 39},
        // More than three intervals late: a new timeline starts at that
        // picture instead of a burst of catching up.
        {"long stall", {5, 5, 300, 5, 5}, {80, 120, 420, 460, 500}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(present({Block{0, c.work}}, milliseconds(c.interval)), c.shown) << c.what;
}

TEST(FramePacer, IntervalChangesTakeEffectFromTheNextPicture)
{
    FramePacer pacer;
    Time now = kStart;
    pacer.startBlock(now, 1, milliseconds(76));
    Time due = pacer.next(now, milliseconds(76));
    EXPECT_EQ(due - kStart, milliseconds(76));
    now = due + milliseconds(2);
    pacer.startBlock(now, 5, milliseconds(39));
    due = pacer.next(now, milliseconds(39));
    EXPECT_EQ(due - kStart, milliseconds(115));
    // A zero interval (tests that shorten the pacing) never waits.
    now = due + milliseconds(1);
    pacer.startBlock(now, 5, milliseconds(0));
    EXPECT_EQ(pacer.next(now, milliseconds(0)), now);
    EXPECT_EQ(pacer.next(now, milliseconds(0)), now);
}
