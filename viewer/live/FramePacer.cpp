#include "viewer/live/FramePacer.h"

#include <algorithm>
#include <utility>

namespace dvr {

using namespace std::chrono_literals;

std::chrono::milliseconds FramePacer::allowance(int frames, std::chrono::milliseconds interval)
{
    return std::clamp(frames, 0, kJitterFrames) * interval;
}

void FramePacer::startBlock(Clock::time_point arrival, int frames,
                            std::chrono::milliseconds interval)
{
    m_arrival = arrival;
    m_allowance = allowance(frames, interval);
    m_blockStart = true;
}

FramePacer::Clock::time_point FramePacer::next(Clock::time_point now,
                                               std::chrono::milliseconds interval)
{
    const bool blockStart = std::exchange(m_blockStart, false);
    // A new timeline runs the allowance behind its block's arrival; one that
    // starts within a block, at once.
    const auto startTimeline = [&] {
        m_refill = 0;
        return blockStart && m_arrival ? std::max(now, *m_arrival + m_allowance) : now;
    };
    Clock::time_point due;
    Clock::time_point shown;
    if (!m_timeline) {
        due = shown = startTimeline();
    } else {
        const auto stretch = interval / kRefillDivisor;
        due = *m_timeline + interval;
        if (m_refill > 0) {
            due += stretch;
            --m_refill;
        }
        if (now - due > kMaxFramesBehind * interval) {
            due = shown = startTimeline();
        } else if (now > due && blockStart) {
            // The block came too late: the timeline moves to its first
            // picture, and the stretched intervals that follow win the
            // allowance back.
            due = shown = now;
            const auto stretches =
                stretch.count() > 0 ? (m_allowance + stretch - 1ms) / stretch : 0;
            m_refill = static_cast<int>(stretches);
        } else {
            // Half an interval, rounded up (39 ms: 20).
            shown = std::max(due, m_shown + (interval + 1ms) / 2);
        }
    }
    m_timeline = due;
    m_shown = std::max(shown, now);
    return shown;
}

} // namespace dvr
