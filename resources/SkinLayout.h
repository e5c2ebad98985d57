#pragma once
// Where the skinned windows keep their controls, in pixels of the window's
// client area. The skin generator paints every face at these rectangles and
// the windows place their controls at the same ones, so a button always sits
// on its own face. Plain data: usable without Qt.

#include <array>

namespace dvr::skin {

struct Rect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;

    constexpr int right() const { return x + width; }
    constexpr int bottom() const { return y + height; }
};

// A push button whose faces are cut from the window's skin pictures.
struct ButtonPlace {
    int controlId = 0;
    const char* text = "";
    Rect rect;
};

namespace viewer {

inline constexpr Rect Window{0, 0, 1024, 768};

// The 41 skin buttons of the main window.
inline constexpr std::array<ButtonPlace, 41> MainButtons{{
    {1027, "CONNECT", {823, 30, 180, 36}},
    {1049, "DISCON", {823, 68, 180, 36}},
    {1068, "SETTING", {823, 604, 180, 36}},
    {1063, "REMOTE_SETUP", {823, 566, 180, 36}},
    {1064, "CAPTURE", {374, 604, 72, 79}},
    {1051, "1 CH", {33, 608, 49, 43}},
    {1052, "4 CH", {85, 608, 49, 43}},
    {1053, "8 CH", {189, 608, 49, 43}},
    {1054, "16 CH", {293, 608, 49, 43}},
    {1080, "Remote Search", {823, 528, 180, 36}},
    {1078, "POWER", {823, 691, 180, 49}},
    {1084, "UP", {886, 131, 52, 52}},
    {1085, "RUP", {938, 131, 52, 52}},
    {1087, "RT", {938, 183, 52, 52}},
    {1090, "RDN", {938, 235, 52, 52}},
    {1089, "DN", {886, 235, 52, 52}},
    {1088, "LDN", {834, 235, 52, 52}},
    {1086, "LF", {834, 183, 52, 52}},
    {1083, "LUP", {834, 131, 52, 52}},
    {1092, "ZP", {899, 307, 43, 23}},
    {1091, "ZM", {899, 348, 43, 23}},
    {1094, "FP", {955, 307, 43, 23}},
    {1093, "FM", {955, 348, 43, 23}},
    {1195, "LOG", {526, 604, 72, 79}},
    {1222, "_", {978, 2, 32, 16}},
    {1221, "6 CH", {137, 608, 49, 43}},
    {1220, "10 CH", {241, 608, 49, 43}},
    {1236, "1", {826, 383, 33, 27}},
    {1223, "2", {861, 383, 33, 27}},
    {1224, "3", {896, 383, 33, 27}},
    {1225, "4", {931, 383, 33, 27}},
    {1226, "5", {966, 383, 33, 27}},
    {1227, "6", {826, 412, 33, 27}},
    {1229, "7", {861, 412, 33, 27}},
    {1230, "8", {896, 412, 33, 27}},
    {1231, "9", {931, 412, 33, 27}},
    {1232, "0", {966, 412, 33, 27}},
    {1233, "SET", {825, 442, 55, 28}},
    {1234, "CLEAR", {881, 442, 58, 28}},
    {1235, "GOTO", {940, 442, 58, 28}},
    {1308, "Health", {823, 642, 180, 36}},
}};

// Fixed drawings that the main window paints black with white text.
inline constexpr Rect StatusText{375, 710, 310, 20};
inline constexpr Rect Clock{695, 710, 87, 20};
inline constexpr Rect PresetNumber{834, 323, 44, 32};
// The video area that the split layouts use and clear.
inline constexpr Rect VideoArea{18, 17, 768, 577};

// Check boxes and the volume slider (their faces are pictures of their own).
inline constexpr Rect RecordBox{450, 604, 72, 79};
inline constexpr Rect TalkBox{823, 478, 88, 36};
inline constexpr Rect MuteBox{915, 478, 88, 36};
inline constexpr Rect VolumeSlider{613, 630, 166, 36};
// Channel box k (0..15): two rows of eight under the split buttons.
constexpr Rect channelBox(int k)
{
    return {35 + 39 * (k % 8), 658 + 38 * (k / 8), 33, 33};
}

// The remote search window (same outline as the main window).
inline constexpr std::array<ButtonPlace, 4> SearchButtons{{
    {1171, "PLAY", {823, 176, 180, 36}},
    {1218, "PAUSE", {823, 214, 180, 36}},
    {1219, "STOP", {823, 252, 180, 36}},
    {1078, "POWER", {823, 691, 180, 49}},
}};
inline constexpr Rect SearchDownloadBox{823, 292, 180, 36};
inline constexpr Rect SearchCalendar{818, 334, 188, 176};
inline constexpr Rect SearchTitle{825, 140, 175, 21};
inline constexpr Rect SearchInfoPanel{823, 28, 180, 96};
inline constexpr Rect SearchMinuteBar{183, 659, 560, 14};
inline constexpr Rect SearchHourMap{183, 673, 560, 68};
inline constexpr Rect SearchChannelHourText{78, 650, 90, 14};
inline constexpr Rect SearchSmallPane{231, 176, 377, 259};

// The health window (651 x 733).
inline constexpr Rect HealthWindow{0, 0, 651, 733};
inline constexpr ButtonPlace HealthClose{1169, "CLOSE", {598, 2, 32, 25}};
inline constexpr Rect HealthVersionText{80, 20, 136, 16};
inline constexpr Rect HealthConnectionsText{340, 20, 121, 16};
// The five rows of 16 cells, 30 x 30 pixels a cell.
inline constexpr std::array<int, 5> HealthRowTops{150, 260, 434, 544, 650};
inline constexpr int HealthRowLeft = 124;
inline constexpr int HealthCell = 30;

} // namespace viewer

namespace player {

inline constexpr Rect Window{0, 0, 1024, 768};

// The 19 skin buttons of the main window.
inline constexpr std::array<ButtonPlace, 19> MainButtons{{
    {1055, "FILE", {823, 176, 180, 36}},
    {1027, "FOLDER", {823, 214, 180, 36}},
    {1050, "1 CH", {33, 608, 49, 43}},
    {1051, "4 CH", {85, 608, 49, 43}},
    {1052, "8 CH", {189, 608, 49, 43}},
    {1053, "16 CH", {293, 608, 49, 43}},
    {1054, "CAPTURE", {823, 474, 180, 36}},
    {1, "EXIT", {823, 691, 180, 49}},
    {1002, "PLAY", {413, 616, 47, 36}},
    {1003, "PAUSE", {460, 616, 47, 36}},
    {1004, "STOP", {507, 616, 47, 36}},
    {1007, "<<", {554, 616, 47, 36}},
    {1005, "<", {601, 616, 47, 36}},
    {1006, ">", {648, 616, 47, 36}},
    {1008, ">>", {695, 616, 47, 36}},
    {1064, "SETTING", {823, 644, 180, 36}},
    {1063, "LS", {823, 512, 180, 36}},
    {1111, "6 CH", {137, 608, 49, 43}},
    {1112, "10 CH", {241, 608, 49, 43}},
}};

// The speed box that the main window paints black with white text.
inline constexpr Rect SpeedBox{691, 707, 39, 23};
// The status text (static 1101).
inline constexpr Rect StatusText{375, 707, 307, 23};
inline constexpr Rect VideoArea{16, 16, 770, 578};

// Sliders and check boxes.
inline constexpr Rect TimeBar{42, 657, 292, 27};
inline constexpr Rect MuteBox{823, 556, 180, 36};
inline constexpr Rect VolumeBar{830, 598, 166, 36};
// Channel box of channel n (1..16): two rows of eight under the time bar.
constexpr Rect channelBox(int channel)
{
    const int k = channel - 1;
    return {45 + 36 * (k % 8), 690 + 36 * (k / 8), 33, 33};
}

} // namespace player

// The capture dialog of both programs (802 x 683): picture frame and buttons.
namespace capture {
inline constexpr Rect Window{0, 0, 802, 683};
inline constexpr Rect PictureFrame{18, 18, 766, 572};
inline constexpr Rect SaveButton{126, 609, 180, 36};
inline constexpr Rect PrintButton{311, 609, 180, 36};
inline constexpr Rect CloseButton{496, 609, 180, 36};
} // namespace capture

} // namespace dvr::skin
