#pragma once
// Control and timer ids of the player's local settings dialog (160) and of
// its H.264 to AVI conversion dialog (161).

#include <chrono>

namespace dvr::player::control {

// LocalSetting (dialog 160).
inline constexpr int kSettingChannel = 1086;    // "CHANNEL"
inline constexpr int kSettingDateTime = 1087;   // "DATE-TIME"
inline constexpr int kSettingCamId = 1130;      // hidden "CAM_ID"
inline constexpr int kSettingFontColor = 1100;  // combo beside "Font Color"
inline constexpr int kSettingRecordDir = 1088;  // read-only record folder
inline constexpr int kSettingSelect = 1089;     // "SELECT"
inline constexpr int kSettingVersion = 1090;    // version text
inline constexpr int kSettingCheck = 1129;      // "CHECK" (WATERMARK)
inline constexpr int kSettingProgress = 1107;   // data-sum progress, hidden
inline constexpr int kSettingOk = 1084;
inline constexpr int kSettingCancel = 1085;

// CMP4TOAVI (dialog 161).
inline constexpr int kAviSource = 1098;       // "H264 File Path"
inline constexpr int kAviChooseSource = 1099; // ".."
inline constexpr int kAviOutput = 1091;       // "Output AVI File Path"
inline constexpr int kAviWidth = 1017;        // " Image Hor. Size"
inline constexpr int kAviHeight = 1093;       // " Image Ver. Size"
inline constexpr int kAviFrameRate = 1094;    // " Frame / Sec"
inline constexpr int kAviInterlace = 1095;    // hidden "Is Interlace?"
inline constexpr int kAviConvert = 1096;      // "Convert H264 to AVI"
inline constexpr int kAviClose = 1097;        // "Close"
inline constexpr int kAviProgress = 1104;
inline constexpr int kAviStatus = 1105;

} // namespace dvr::player::control

namespace dvr::player {

// LocalSetting: the integrity check's progress bar follows its worker.
inline constexpr int kIntegrityProgressTimerId = 1129;
inline constexpr std::chrono::milliseconds kIntegrityProgressPeriod{100};
// CMP4TOAVI: Close ends the dialog one second later (after a conversion
// that runs then); the progress of a running conversion.
inline constexpr int kAviCloseTimerId = 961;
inline constexpr std::chrono::milliseconds kAviCloseDelay{1000};
inline constexpr int kAviProgressTimerId = 962;
inline constexpr std::chrono::milliseconds kAviProgressPeriod{100};

} // namespace dvr::player
