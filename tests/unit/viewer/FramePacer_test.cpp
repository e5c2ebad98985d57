// The live view's pacing against a deadline, on a made-up timeline: no test
// here sleeps or reads a clock.

#include "viewer/live/FramePacer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using dvr::FramePacer;
using std::chrono::milliseconds;
using Time = FramePacer::Clock::time_point;

const Time kStart = Time{} + std::chrono::hours(1);

// Runs pictures through the pacer as a stream thread would: each picture's
// work takes work[i] ms after the previous presentation (or the start), then
// the thread waits until the due time when that is later. Returns the
// presentation times in ms from the start.
std::vector<int64_t> present(FramePacer& pacer, const std::vector<int>& work, milliseconds interval)
{
    std::vector<int64_t> shown;
    Time now = kStart;
    for (int w : work) {
        now += milliseconds(w);
        const Time due = pacer.next(now, interval);
        if (due > now)
            now = due;
        shown.push_back(std::chrono::duration_cast<milliseconds>(now - kStart).count());
    }
    return shown;
}

} // namespace

TEST(FramePacer, PicturesFollowTheIntervalWhateverTheWorkTook)
{
    FramePacer pacer;
    // Work of 0 to 30 ms per picture never stretches the 39 ms between pictures.
    std::vector<int> work;
    for (int i = 0; i < 250; ++i)
        work.push_back((i * 7) % 31);
    const std::vector<int64_t> shown = present(pacer, work, milliseconds(39));
    ASSERT_EQ(shown.size(), 250u);
    EXPECT_EQ(shown.front(), 39); // the first picture waits one interval after its work
    for (size_t i = 1; i < shown.size(); ++i)
        ASSERT_EQ(shown[i] - shown[i - 1], 39) << "picture " << i;
}

TEST(FramePacer, CatchesUpAShortDelayAndStartsOverAfterALongOne)
{
    struct Case {
        const char* what;
        std::vector<int> work;
        std::vector<int64_t> shown;
    };
    const Case cases[] = {
        // One slow picture (60 ms of work): it goes out late, the next ones
        // come sooner until the timeline is met again.
        {"short delay", {5, 5, 60, 5, 5, 5}, {45, 85, 145, 165, 205, 245}},
        // Three intervals late exactly: still caught up.
        {"three intervals", {5, 5, 160, 5, 5}, {45, 85, 245, 250, 255}},
        // More than three intervals late (a stalled block): a new timeline
        // starts at that picture instead of a burst of catching up.
        {"long stall", {5, 5, 300, 5, 5}, {45, 85, 385, 425, 465}},
    };
    for (const Case& c : cases) {
        FramePacer pacer;
        EXPECT_EQ(present(pacer, c.work, milliseconds(40)), c.shown) << c.what;
    }
}

TEST(FramePacer, IntervalChangesTakeEffectFromTheNextPicture)
{
    FramePacer pacer;
    Time now = kStart;
    Time due = pacer.next(now, milliseconds(76));
    EXPECT_EQ(due - kStart, milliseconds(76));
    now = due + milliseconds(2);
    due = pacer.next(now, milliseconds(39));
    EXPECT_EQ(due - kStart, milliseconds(115));
    // A zero interval (tests that shorten the pacing) never waits.
    now = due + milliseconds(1);
    EXPECT_EQ(pacer.next(now, milliseconds(0)), now);
    EXPECT_EQ(pacer.next(now, milliseconds(0)), now);
}
