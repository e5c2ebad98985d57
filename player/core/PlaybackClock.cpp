#include "player/core/PlaybackClock.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace dvr::player {

int64_t SystemPlaybackClock::NowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void SystemPlaybackClock::SleepMs(int64_t ms, std::stop_token stop)
{
    if (ms <= 0 || stop.stop_requested())
        return;
    std::mutex mutex;
    std::condition_variable_any cv;
    std::unique_lock lock(mutex);
    // Nothing notifies cv but the stop request: the wait ends on time or on stop.
    cv.wait_for(lock, stop, std::chrono::milliseconds(ms), [] { return false; });
}

} // namespace dvr::player
