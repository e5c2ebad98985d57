#pragma once
// The local settings of both programs as they hold them in memory, and the
// start-up routine that reads them from Setting.ini (section SETTING) or writes
// the defaults when the file is missing.
//
// Keys: OSD (caption contents "0".."7": 1 channel, 2 date-time, 4 camera id),
// RECDIR (record folder, with its trailing backslash), FONTCOLOR (caption
// colour index 0 White, 1 Red, 2 Blue, 3 Purple, 4 Yellow, 5 Black), VERSION,
// and in the viewer only VIEWMOTION, VIEWALARM ("1" shows the pop-up) and
// VIEWFRAME ("0" asks the recorder for key frames only).
//
// Threads: UI thread only, like the CMyConfig it works on.

#include "media/CMyConfig.h"

#include <filesystem>
#include <string>
#include <string_view>

struct IniSettings {
    std::string osdMode;       // OSD
    std::string recordDir;     // RECDIR
    std::string fontColorText; // FONTCOLOR as stored
    int fontColor = 0;         // FONTCOLOR as a number (not range-checked: callers map it)
    std::string versionText;   // VERSION
    std::string viewMotion;    // VIEWMOTION (viewer)
    std::string viewAlarm;     // VIEWALARM (viewer)
    std::string viewFrame;     // VIEWFRAME (viewer)
};

namespace dvr {

enum class SettingsOwner { viewer, player };

inline constexpr const char* kSettingsFileName = "Setting.ini";
inline constexpr const char* kSettingsSection = "SETTING";
inline constexpr const char* kDefaultRecordDir = "C:\\DVRBACKUP\\";
// The folder the viewer creates at start-up, whatever RECDIR says.
inline constexpr const char* kViewerBackupFolder = "C:\\DVRBACKUP";
inline constexpr const char* kSettingsVersion = "1.0.0";
// The Local Setting dialogs' font colour list, in the order of FONTCOLOR's
// values.
inline constexpr const char* kFontColorNames[] = {"White",  "Red",    "Blue",
                                                  "Purple", "Yellow", "Black"};

// Setting.ini beside the program.
std::filesystem::path settingsFilePath();

// The defaults written when Setting.ini is missing (the viewer's seven keys,
// the player's four; the viewer-only texts stay empty for the player).
IniSettings defaultIniSettings(SettingsOwner owner);

// SetString of the owner's keys in section SETTING, in the order OSD, RECDIR,
// FONTCOLOR, VERSION, then VIEWMOTION, VIEWALARM, VIEWFRAME for the viewer.
void storeIniSettings(CMyConfig& config, const IniSettings& settings, SettingsOwner owner);

// The owner's keys from section SETTING (a missing key gives the empty text);
// fontColor is the decimal value of FONTCOLOR as atoi reads it (0 for text
// that is not a number).
IniSettings readIniSettings(const CMyConfig& config, SettingsOwner owner);

// Start-up: when `file` does not exist, the defaults, stored and saved to it;
// otherwise `config` is loaded from it and the keys read. The player's OSD is
// then reduced to channel and date-time (playerOsdMode).
IniSettings loadStartupSettings(CMyConfig& config, const std::filesystem::path& file,
                                SettingsOwner owner);

// Creates the start-up folder when it does not exist: "C:\DVRBACKUP" for the
// viewer, RECDIR for the player (both through the drive mapping). Whether the
// folder exists afterwards.
bool createStartupFolder(const IniSettings& settings, SettingsOwner owner);

// Creates the folder named by a Windows-form or Linux path, with any missing
// parents. Whether it exists afterwards.
bool ensureFolder(std::string_view folder);

// The player has no camera-id caption: "4".."7" become "0".."3"; any other
// text is kept.
std::string playerOsdMode(const std::string& osd);

// A folder chosen for RECDIR, with one separator at its end: a backslash for
// a folder in the programs' Windows form, a slash for a Linux one.
std::string recordFolderText(const std::string& chosen);

// The Local Setting dialogs' three caption check boxes.
struct OsdChecks {
    bool channel = false;
    bool dateTime = false;
    bool camId = false;
    friend bool operator==(const OsdChecks&, const OsdChecks&) = default;
};

// "0" none .. "6" date-time and camera id; any other text ("7", "", "x") all three.
OsdChecks osdChecksFromText(const std::string& osd);
// Channel + 2 x date-time + 4 x camera id as one digit.
std::string osdTextFromChecks(const OsdChecks& checks);

// atoi without its undefined behaviour on overflow: leading blanks, a sign and
// digits; 0 when there are none; clamped to the int range.
int parseDecimal(const std::string& text);

} // namespace dvr
