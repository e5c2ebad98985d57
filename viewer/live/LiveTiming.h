#pragma once
// The delays of the live channels, in one place so that tests can shorten them.
// Default-constructed it holds the values the viewer runs with. Plain values.

#include <chrono>

namespace dvr {

struct LiveTiming {
    // Between opening one channel's stream connection and the next.
    std::chrono::milliseconds channelOpenGap{300};
    // The interval between pictures is the pacing table's value times this
    // percentage (100 = real time; tests may lower it).
    int pacingPercent = 100;
    // The receive buffer each stream socket asks for.
    int streamReceiveBuffer = 512 * 1024;
};

} // namespace dvr
