#pragma once
// Picture resource ids of the two programs. The viewer and the player number
// their pictures independently (133 is a slider picture in the viewer and a
// button face in the player), so every id belongs to one program's set.
// The pictures are embedded as ":/skin/viewer/<id>.png" and
// ":/skin/player/<id>.png" (resources/SkinPictures.h loads them).

namespace dvr::res {

namespace viewer {
// Main window (1024 x 768): face and background, all buttons pressed, all lit.
inline constexpr int SkinNormal = 1;
inline constexpr int SkinPressed = 2;
inline constexpr int SkinLit = 3;
// Outline of the main window and of the remote search window (white = outside).
inline constexpr int SkinMask = 4;
inline constexpr int AppIcon = 128;
// Volume slider: the groove and the groove filled up to the position.
inline constexpr int VolumeChannel = 133;
inline constexpr int VolumeChannelActive = 135;
// Check boxes of the main window: normal, pressed (ticked) and mask faces.
inline constexpr int RecordNormal = 172;
inline constexpr int RecordPressed = 173;
inline constexpr int RecordMask = 174;
inline constexpr int MuteMask = 175;
inline constexpr int MutePressed = 176;
inline constexpr int MuteNormal = 177;
inline constexpr int TalkMask = 178;
inline constexpr int TalkPressed = 179;
inline constexpr int TalkNormal = 180;
// Capture dialog (802 x 683).
inline constexpr int CaptureNormal = 184;
inline constexpr int CapturePressed = 185;
inline constexpr int CaptureMask = 186;
inline constexpr int CaptureLit = 187;
// Legend of the schedule pages: a red RECORD and a blue EVENT square.
inline constexpr int ScheduleLegend = 208;
// Video window pictures.
inline constexpr int AlarmIcon = 214;
inline constexpr int MotionIcon = 215;
inline constexpr int NoSignal = 225;
// Remote search window (1024 x 768; its outline is SkinMask).
inline constexpr int SearchNormal = 227;
inline constexpr int SearchPressed = 228;
inline constexpr int SearchLit = 229;
// Channel box k (0..15): normal 230 + 2k, pressed 231 + 2k; one mask for all.
inline constexpr int ChannelBoxFirst = 230;
inline constexpr int ChannelBoxMask = 262;
constexpr int channelBoxNormal(int k) { return ChannelBoxFirst + 2 * k; }
constexpr int channelBoxPressed(int k) { return ChannelBoxFirst + 2 * k + 1; }
// DOWNLOAD check box of the remote search window.
inline constexpr int DownloadMask = 266;
inline constexpr int DownloadPressed = 267;
inline constexpr int DownloadNormal = 268;
// Health window (651 x 733).
inline constexpr int HealthNormal = 271;
inline constexpr int HealthPressed = 272;
inline constexpr int HealthMask = 273;
inline constexpr int HealthLit = 274;
} // namespace viewer

namespace player {
inline constexpr int AppIcon = 128;
// Main window (1024 x 768).
inline constexpr int SkinNormal = 130;
inline constexpr int SkinPressed = 131;
inline constexpr int SkinMask = 132;
inline constexpr int SkinLit = 133;
// Time bar: groove 292 x 27 (normal, filled), thumb 9 x 19 (normal, active).
inline constexpr int TimeBarChannel = 134;
inline constexpr int TimeBarThumbActive = 135;
inline constexpr int TimeBarThumb = 136;
inline constexpr int TimeBarChannelActive = 137;
// Volume bar: groove 166 x 36 and the groove filled up to the position.
inline constexpr int VolumeChannel = 151;
inline constexpr int VolumeChannelActive = 152;
// Mute check box (180 x 36).
inline constexpr int MuteMask = 153;
inline constexpr int MutePressed = 154;
inline constexpr int MuteNormal = 155;
// Capture dialog (802 x 683).
inline constexpr int CaptureNormal = 156;
inline constexpr int CapturePressed = 157;
inline constexpr int CaptureMask = 158;
inline constexpr int CaptureLit = 159;
// Video window pictures (the player shows the alarm light for both icons).
inline constexpr int AlarmIcon = 163;
inline constexpr int MotionIcon = 164;
inline constexpr int NoSignal = 165;
// Channel boxes (33 x 33): channel 1 is 167/168, channel n (2..16) is
// 166 + 2n / 167 + 2n; one mask for all.
inline constexpr int ChannelBoxMask = 169;
constexpr int channelBoxNormal(int channel) { return channel == 1 ? 167 : 166 + 2 * channel; }
constexpr int channelBoxPressed(int channel) { return channel == 1 ? 168 : 167 + 2 * channel; }
} // namespace player

} // namespace dvr::res
