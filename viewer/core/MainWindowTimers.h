#pragma once
// The main window's own timers: ids and periods. The timers that the recorder
// connection starts (962, 964, 966, 967) are named with it.

#include <chrono>

namespace dvr {

inline constexpr int kPollTimerId = 901;         // 100 ms: nothing but the polling tail
inline constexpr int kPowerOffTimerId = 961;     // POWER while connected: ends the program
inline constexpr int kClockTimerId = 965;        // 500 ms: the clock
inline constexpr int kRemoteSearchTimerId = 973; // opens the remote search

inline constexpr std::chrono::milliseconds kPollPeriod{100};
inline constexpr std::chrono::milliseconds kClockPeriod{500};
inline constexpr std::chrono::milliseconds kPowerOffDelay{2000};
inline constexpr std::chrono::milliseconds kRemoteSearchDelay{3000};

} // namespace dvr
