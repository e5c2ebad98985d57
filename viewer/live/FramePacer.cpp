#include "viewer/live/FramePacer.h"

namespace dvr {

FramePacer::Clock::time_point FramePacer::next(Clock::time_point now,
                                               std::chrono::milliseconds interval)
{
    Clock::time_point due = m_last ? *m_last + interval : now + interval;
    if (now - due > kMaxFramesBehind * interval)
        due = now;
    m_last = due;
    return due;
}

} // namespace dvr
