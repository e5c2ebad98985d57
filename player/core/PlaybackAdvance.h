#pragma once
// Where a decode thread goes next: the step requests of < and >, the advance by
// speed after each frame, the key-frame jumps of fast play and backward play.
// Plain functions over one channel's positions and its key-frame flags, so the
// shown sequences are tested without a decoder or a clock.
//
// The back target is a frame to show after a hidden pass; 0 means none, as the
// recorder's players keep it (a target of frame 0 is reached through the start
// of file instead).

#include <cstdint>
#include <functional>

namespace dvr::player {

// The key-frame flags of a channel's frames 0 .. count - 1.
struct KeyFrames {
    int64_t count = 0;
    std::function<bool(int64_t)> isKey;

    // The nearest key frame at or before `pos`, not below 0 (0 when none).
    int64_t AtOrBefore(int64_t pos) const;
    // The first key frame at or after `pos`, not past the last frame (the last
    // frame when none follows). `pos` below count.
    int64_t AtOrAfter(int64_t pos) const;
};

struct StepTarget {
    int64_t framePos = 0;
    int64_t backTarget = 0;
};

// A pending step request, at the start of a pass. Forward: the frame after the
// last one shown (wrapping to 0 after the last frame). Backward, no target: the
// key frame before the frame two before the last one shown, with that frame as
// the target. Backward, target set: the target. `count` above 0.
StepTarget ApplyStepRequest(bool backward, int64_t lastFramePos, int64_t backTarget,
                            const KeyFrames& keys);

enum class AdvanceEnd {
    None,
    EndOfFile,   // framePos went to count or beyond
    StartOfFile, // backward play reached frame 0 or less
};

struct AdvanceResult {
    int64_t framePos = 0;
    int64_t backTarget = 0;
    int64_t waitMs = 0; // the speed's wait after the frame, never negative
    AdvanceEnd end = AdvanceEnd::None;
};

// The advance after a frame by speed s:
// - s > 0: +s (not during a backward step); above 1 then the wait of fast play
//   and a jump to the next key frame; the end of file when past the last frame
//   (framePos then 0);
// - s < 0: +s and the wait of backward play; with a target, the target;
//   otherwise one more back, that frame minus one as the target, and the key
//   frame at or before; the start of file at 0 or less (framePos and target 0);
// - s = 0: nothing moves.
AdvanceResult AdvanceBySpeed(int speed, bool backwardStep, int64_t framePos, int64_t backTarget,
                             const KeyFrames& keys);

} // namespace dvr::player
