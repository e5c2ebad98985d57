// Frame positions after each pass: step requests, fast and backward play,
// the ends of the file.

#include "player/core/PlaybackAdvance.h"

#include <gtest/gtest.h>

#include <vector>

namespace dvr::player {
namespace {

// `count` frames with a key frame every `interval` from frame 0, or at the
// listed frames.
KeyFrames keysEvery(int64_t count, int64_t interval)
{
    return {count, [interval](int64_t i) { return i % interval == 0; }};
}

KeyFrames keysAt(int64_t count, std::vector<int64_t> at)
{
    return {count, [at](int64_t i) { return std::find(at.begin(), at.end(), i) != at.end(); }};
}

TEST(KeyFrames, SearchesStopAtTheEnds)
{
    const KeyFrames keys = keysAt(20, {5, 12});
    EXPECT_EQ(keys.AtOrBefore(11), 5);
    EXPECT_EQ(keys.AtOrBefore(12), 12);
    EXPECT_EQ(keys.AtOrBefore(4), 0); // none before: frame 0
    EXPECT_EQ(keys.AtOrBefore(-3), 0);
    EXPECT_EQ(keys.AtOrBefore(50), 12);
    EXPECT_EQ(keys.AtOrAfter(0), 5);
    EXPECT_EQ(keys.AtOrAfter(6), 12);
    EXPECT_EQ(keys.AtOrAfter(13), 19); // none after: the last frame
    EXPECT_EQ(KeyFrames{}.AtOrBefore(3), 0);
}

TEST(StepRequest, ForwardAndBackward)
{
    const KeyFrames keys = keysEvery(30, 5);
    // > after frame 10: frame 11; after the last frame: frame 0.
    EXPECT_EQ(ApplyStepRequest(false, 10, 0, keys).framePos, 11);
    EXPECT_EQ(ApplyStepRequest(false, 29, 0, keys).framePos, 0);

    // < after frame 10: the key frame before 8 (hidden), with 8 as the target...
    StepTarget t = ApplyStepRequest(true, 10, 0, keys);
    EXPECT_EQ(t.framePos, 5);
    EXPECT_EQ(t.backTarget, 8);
    // ...and in the next pass the target itself.
    t = ApplyStepRequest(true, 10, t.backTarget, keys);
    EXPECT_EQ(t.framePos, 8);
    EXPECT_EQ(t.backTarget, 0);

    // At the start: the target goes below 0 and ends at frame 0.
    t = ApplyStepRequest(true, 0, 0, keys);
    EXPECT_EQ(t.framePos, 0);
    EXPECT_EQ(t.backTarget, -1);
    t = ApplyStepRequest(true, 0, t.backTarget, keys);
    EXPECT_EQ(t.framePos, 0);
    EXPECT_EQ(t.backTarget, 0);
}

TEST(Advance, FastForwardLandsOnKeyFrames)
{
    const KeyFrames keys = keysEvery(40, 5);
    struct Case {
        int speed;
        int64_t from, to, wait;
    };
    const Case cases[] = {
        {1, 7, 8, 0},    {2, 0, 5, 94},  {2, 5, 10, 94}, {8, 0, 10, 58},
        {8, 10, 20, 58}, {3, 4, 10, 88}, {40, 0, 0, 0}, // past the end: rewinds
    };
    for (const Case& c : cases) {
        const AdvanceResult r = AdvanceBySpeed(c.speed, false, c.from, 0, keys);
        EXPECT_EQ(r.framePos, c.to) << c.speed << " from " << c.from;
        EXPECT_EQ(r.waitMs, c.wait) << c.speed;
    }
    // With no key frame left the jump stops at the last frame.
    EXPECT_EQ(AdvanceBySpeed(2, false, 36, 0, keys).framePos, 39);
    // A backward step in progress does not move forward.
    EXPECT_EQ(AdvanceBySpeed(1, true, 7, 5, keys).framePos, 7);
    EXPECT_EQ(AdvanceBySpeed(0, false, 7, 0, keys).framePos, 7);
}

TEST(Advance, EndOfFile)
{
    const KeyFrames keys = keysEvery(10, 5);
    AdvanceResult r = AdvanceBySpeed(1, false, 9, 0, keys);
    EXPECT_EQ(r.end, AdvanceEnd::EndOfFile);
    EXPECT_EQ(r.framePos, 0);
    r = AdvanceBySpeed(1, false, 8, 0, keys);
    EXPECT_EQ(r.end, AdvanceEnd::None);
    EXPECT_EQ(r.framePos, 9);
}

TEST(Advance, BackwardAlternatesHiddenKeyAndShownFrame)
{
    const KeyFrames keys = keysEvery(200, 5);
    // Shown 100 at -1: hidden pass at the key frame 95, target 98.
    AdvanceResult r = AdvanceBySpeed(-1, false, 100, 0, keys);
    EXPECT_EQ(r.framePos, 95);
    EXPECT_EQ(r.backTarget, 98);
    EXPECT_EQ(r.waitMs, 94);
    // After the hidden pass: the target.
    r = AdvanceBySpeed(-1, false, 95, r.backTarget, keys);
    EXPECT_EQ(r.framePos, 98);
    EXPECT_EQ(r.backTarget, 0);

    // At -2 every fourth frame: 100 -> 96.
    r = AdvanceBySpeed(-2, false, 100, 0, keys);
    EXPECT_EQ(r.backTarget, 96);
    EXPECT_EQ(r.framePos, 95);
    EXPECT_EQ(r.waitMs, 88);
    r = AdvanceBySpeed(-2, false, r.framePos, r.backTarget, keys);
    EXPECT_EQ(r.framePos, 96);
    // At -8 every tenth, with the shortest wait.
    r = AdvanceBySpeed(-8, false, 100, 0, keys);
    EXPECT_EQ(r.backTarget, 90);
    EXPECT_EQ(r.waitMs, 52);
}

TEST(Advance, LeavingBackwardPlayDropsItsPendingTarget)
{
    const KeyFrames keys = keysEvery(200, 5);
    // -1 leaves a target behind its hidden key-frame pass ...
    const AdvanceResult back = AdvanceBySpeed(-1, false, 100, 0, keys);
    ASSERT_NE(back.backTarget, 0);
    // ... which forward play, speed 0 and a forward step do not keep, so the
    // next pass shows its frame.
    for (const int speed : {1, 2, 0}) {
        const AdvanceResult r = AdvanceBySpeed(speed, false, back.framePos, back.backTarget, keys);
        EXPECT_EQ(r.backTarget, 0) << speed;
    }
    EXPECT_EQ(ApplyStepRequest(false, 96, back.backTarget, keys).backTarget, 0);
    // A backward step keeps it for its second pass.
    EXPECT_EQ(AdvanceBySpeed(1, true, 95, 97, keys).backTarget, 97);
}

TEST(Advance, StartOfFileStops)
{
    const KeyFrames keys = keysEvery(50, 5);
    // From 3 the key frame before the target is frame 0: the start of the file.
    AdvanceResult r = AdvanceBySpeed(-1, false, 3, 0, keys);
    EXPECT_EQ(r.end, AdvanceEnd::StartOfFile);
    EXPECT_EQ(r.framePos, 0);
    EXPECT_EQ(r.backTarget, 0);
    // A target that went below 0 ends there too.
    r = AdvanceBySpeed(-1, false, 0, -1, keys);
    EXPECT_EQ(r.end, AdvanceEnd::StartOfFile);
    // Far below 0 at -8.
    r = AdvanceBySpeed(-8, false, 2, 0, keys);
    EXPECT_EQ(r.end, AdvanceEnd::StartOfFile);
    EXPECT_EQ(r.framePos, 0);
}

} // namespace
} // namespace dvr::player
