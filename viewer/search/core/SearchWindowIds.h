#pragma once
// Control and timer ids of the remote search window (dialog 209).

#include <chrono>

namespace dvr::search {

inline constexpr int kPlay = 1171;
inline constexpr int kStop = 1219;
inline constexpr int kPause = 1218;
inline constexpr int kPower = 1078;
inline constexpr int kClose = 1169;
inline constexpr int kDownloadBox = 1070;
inline constexpr int kCalendar = 1055;
inline constexpr int kHourMap = 1137;
inline constexpr int kMinuteBar = 1296;
inline constexpr int kProgress = 1175;
// Texts: selection, start, end, download time (CUR_TIME), channel and hour.
inline constexpr int kSelectionText = 1199;
inline constexpr int kStartText = 1204;
inline constexpr int kEndText = 1205;
inline constexpr int kCurrentTimeText = 1206;
inline constexpr int kChannelHourText = 1298;
// Labels "10" to "50" under the minute bar: 1300 to 1304.
inline constexpr int kFirstMinuteLabel = 1300;
// Video panes: child 5000 + channel.
inline constexpr int kFirstPane = 5001;

// Timers: 962 hands the recorder back after Disconnect; 912 shows a
// download's progress every second.
inline constexpr int kHandBackTimerId = 962;
inline constexpr int kDownloadProgressTimerId = 912;
inline constexpr std::chrono::milliseconds kDownloadProgressPeriod{1000};

} // namespace dvr::search
