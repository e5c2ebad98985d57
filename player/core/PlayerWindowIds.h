#pragma once
// Control and timer ids of the player's main window and of its indexing
// dialog (the main window's button rectangles and texts are in
// resources/SkinLayout.h).

#include <chrono>

namespace dvr::player::control {

// Push buttons of the main window.
inline constexpr int kExit = 1;
inline constexpr int kPlay = 1002;
inline constexpr int kPause = 1003;
inline constexpr int kStop = 1004;
inline constexpr int kStepBackward = 1005;
inline constexpr int kStepForward = 1006;
inline constexpr int kFastBackward = 1007;
inline constexpr int kFastForward = 1008;
inline constexpr int kFolder = 1027;
inline constexpr int kOneChannel = 1050;
inline constexpr int kFourChannels = 1051;
inline constexpr int kEightChannels = 1052;
inline constexpr int kSixteenChannels = 1053;
inline constexpr int kCapture = 1054;
inline constexpr int kFile = 1055;
inline constexpr int kConvertAvi = 1063; // LS
inline constexpr int kSetting = 1064;
inline constexpr int kSixChannels = 1111;
inline constexpr int kTenChannels = 1112;
// Hidden buttons: one speed step down / up for every channel, without limit.
inline constexpr int kSpeedDown = 1015; // "-"
inline constexpr int kSpeedUp = 1020;   // "+"

// Sliders, boxes, texts.
inline constexpr int kTimeBar = 1061;
inline constexpr int kVolumeBar = 1081;
inline constexpr int kMuteBox = 1082;
inline constexpr int kStatusText = 1101;
inline constexpr int kProgressBar = 1107;

// The layout a split button applies (1, 4, 6, 8, 10, 16), 0 for another control.
constexpr int layoutOfButton(int controlId)
{
    switch (controlId) {
    case kOneChannel:
        return 1;
    case kFourChannels:
        return 4;
    case kSixChannels:
        return 6;
    case kEightChannels:
        return 8;
    case kTenChannels:
        return 10;
    case kSixteenChannels:
        return 16;
    default:
        return 0;
    }
}

// The box of channel n (1..16): 1113, 1118, 1114, 1115, 1116, 1117, then 1119..1128.
constexpr int channelBox(int channel)
{
    if (channel == 1)
        return 1113;
    if (channel == 2)
        return 1118;
    if (channel <= 6)
        return 1111 + channel;
    return 1112 + channel;
}

// The video windows: child id 5001 + k for the window of channel k + 1.
constexpr int videoWindow(int channelIndex)
{
    return 5001 + channelIndex;
}

// The indexing dialog.
inline constexpr int kIndexFileName = 1088;
inline constexpr int kIndexCounter = 1110;
inline constexpr int kIndexFileProgress = 1107;  // bytes of the file being indexed
inline constexpr int kIndexFilesProgress = 1108; // files done of the total
inline constexpr int kIndexClose = 1083;
inline constexpr int kIndexStart = 1109; // hidden INDEXING

} // namespace dvr::player::control

namespace dvr::player {

// Main window: a repaint and STOP 500 ms after the start-up, FOLDER and FILE.
inline constexpr int kStopTimerId = 967;
inline constexpr std::chrono::milliseconds kStopTimerPeriod{500};
// Main window: the progress of FILE's index scan.
inline constexpr int kFileIndexTimerId = 968;
inline constexpr std::chrono::milliseconds kFileIndexTimerPeriod{500};
// Indexing dialog: the scans start 500 ms after it opens; the same timer then
// shows their progress until they end.
inline constexpr int kIndexStartTimerId = 977;
inline constexpr std::chrono::milliseconds kIndexStartDelay{500};
inline constexpr std::chrono::milliseconds kIndexProgressPeriod{100};
// Indexing dialog: closes it one second after CLOSE if the scans have not ended.
inline constexpr int kIndexCloseTimerId = 978;
inline constexpr std::chrono::milliseconds kIndexCloseDelay{1000};

} // namespace dvr::player
