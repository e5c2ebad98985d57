#pragma once
// Control ids of the viewer's main window (its buttons' rectangles and texts
// are in resources/SkinLayout.h).

namespace dvr::control {

inline constexpr int kConnect = 1027;
inline constexpr int kDisconnect = 1049;
inline constexpr int kOneChannel = 1051;
inline constexpr int kFourChannels = 1052;
inline constexpr int kEightChannels = 1053;
inline constexpr int kSixteenChannels = 1054;
inline constexpr int kSixChannels = 1221;
inline constexpr int kTenChannels = 1220;
inline constexpr int kRemoteSetup = 1063;
inline constexpr int kCapture = 1064;
inline constexpr int kSetting = 1068;
inline constexpr int kPower = 1078;
inline constexpr int kRemoteSearch = 1080;
inline constexpr int kLog = 1195;
inline constexpr int kMinimise = 1222;
inline constexpr int kHealth = 1308;

// Skinned check boxes and the volume slider.
inline constexpr int kRecordBox = 1079;
inline constexpr int kTalkBox = 1081;
inline constexpr int kMuteBox = 1082;
inline constexpr int kVolumeSlider = 1095;

// Channel box k (0..15) of channel k + 1: 1238, then 1239, 1241, .., 1267.
constexpr int channelBox(int k)
{
    return k == 0 ? 1238 : 1237 + 2 * k;
}

// The video windows: child id 5001 + k for window index k (0..15).
constexpr int videoWindow(int k)
{
    return 5001 + k;
}

} // namespace dvr::control
