#include "player/core/PlaybackAdvance.h"

#include "player/core/PlaybackPacing.h"

#include <algorithm>

namespace dvr::player {

int64_t KeyFrames::AtOrBefore(int64_t pos) const
{
    pos = std::min(pos, count - 1);
    while (pos > 0 && !isKey(pos))
        --pos;
    return std::max<int64_t>(pos, 0);
}

int64_t KeyFrames::AtOrAfter(int64_t pos) const
{
    pos = std::max<int64_t>(pos, 0);
    while (pos < count - 1 && !isKey(pos))
        ++pos;
    return pos;
}

StepTarget ApplyStepRequest(bool backward, int64_t lastFramePos, int64_t backTarget,
                            const KeyFrames& keys)
{
    StepTarget t;
    if (!backward) {
        // A target left by backward play is dropped: the step shows its frame.
        t.framePos = keys.count > 0 ? (lastFramePos + 1) % keys.count : 0;
        t.backTarget = 0;
        return t;
    }
    if (backTarget == 0) {
        int64_t pos = std::max<int64_t>(lastFramePos - 1, 0);
        t.backTarget = pos - 1;
        pos -= 1;
        t.framePos = keys.AtOrBefore(pos);
        return t;
    }
    t.framePos = std::max<int64_t>(backTarget, 0);
    t.backTarget = 0;
    return t;
}

AdvanceResult AdvanceBySpeed(int speed, bool backwardStep, int64_t framePos, int64_t backTarget,
                             const KeyFrames& keys)
{
    AdvanceResult r;
    r.framePos = framePos;
    r.backTarget = backTarget;
    // Backward play leaves a target behind every hidden key-frame pass. Once
    // the speed is no longer negative (and no backward step is under way)
    // that target would keep every later pass hidden: the picture would
    // freeze while the position moves on. It is dropped.
    if (speed >= 0 && !backwardStep)
        r.backTarget = 0;
    if (speed > 0) {
        if (!backwardStep)
            r.framePos += speed;
        if (speed > 1) {
            r.waitMs = FastForwardWaitMs(speed);
            if (r.framePos < keys.count)
                r.framePos = keys.AtOrAfter(r.framePos);
        }
        if (r.framePos >= keys.count) {
            r.framePos = 0;
            r.end = AdvanceEnd::EndOfFile;
        }
        return r;
    }
    if (speed == 0)
        return r;

    r.framePos += speed;
    r.waitMs = BackwardWaitMs(speed);
    if (r.backTarget != 0) {
        r.framePos = std::max<int64_t>(r.backTarget, 0);
        r.backTarget = 0;
    } else {
        if (speed < -1)
            r.framePos -= 1;
        r.backTarget = r.framePos - 1;
        if (speed == -1)
            r.framePos -= 1;
        r.framePos = keys.AtOrBefore(r.framePos);
    }
    if (r.framePos <= 0) {
        r.framePos = 0;
        r.backTarget = 0;
        r.end = AdvanceEnd::StartOfFile;
    }
    return r;
}

} // namespace dvr::player
