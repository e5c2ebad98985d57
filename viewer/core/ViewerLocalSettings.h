#pragma once
// What the viewer's Local Setting dialog does with Setting.ini and the main
// window's settings, without the dialog:
//
// Open (the dialog opens): when the file exists it is loaded and its OSD,
// RECDIR, FONTCOLOR, VIEWALARM, VIEWMOTION and VIEWFRAME become the main
// window's (a missing key reads as the empty text); the controls come from
// them. Without a file the main window's OSD becomes "3" and the Channel,
// Date-Time, Motion and Alarm boxes are ticked; CAM_ID, View Full Frame, the
// colour and the version box keep what the controls held. The main window's
// VERSION is "1.0.0" either way.
// Accept (OK): refused while the record folder is empty; otherwise the main
// window takes the controls' values and the file gets the seven keys, every
// other key and section as loaded at Open.
//
// Threads: UI thread only, like the CMyConfig it owns.

#include "media/CMyConfig.h"
#include "media/IniSettings.h"

#include <filesystem>
#include <string>

namespace dvr {

inline constexpr char kLocalSettingTitle[] = "Local Setting";
// The folder picker's title (UTF-8).
inline constexpr char kSelectFolderTitle[] = "디렉토리를 선택하세요";
inline constexpr char kSelectFolderText[] = "SELECT FOLDER !!";
inline constexpr char kSelectRecordDirectoryText[] = "SELECT RECORD DIRECTORY.";

// The dialog's controls.
struct ViewerSettingValues {
    OsdChecks checks;          // Channel, Date-Time, CAM_ID
    bool motionWindow = false; // Motion Window Visible
    bool alarmWindow = false;  // Alarm Window Visible
    bool viewFullFrame = false;
    int fontColor = 0; // the list's selection; outside 0..5 nothing is selected
    std::string recordDir;
    std::string version;
    friend bool operator==(const ViewerSettingValues&, const ViewerSettingValues&) = default;
};

class ViewerLocalSettings {
public:
    enum class AcceptResult {
        NoRecordDir, // "SELECT RECORD DIRECTORY.": nothing changed or written
        Saved,
        SaveFailed, // the main window took the values; the file is as it was
    };

    // `file`: Setting.ini beside the program.
    explicit ViewerLocalSettings(std::filesystem::path file);

    // `controls`: what the dialog's controls hold now.
    ViewerSettingValues Open(IniSettings& main, const ViewerSettingValues& controls);
    AcceptResult Accept(IniSettings& main, const ViewerSettingValues& values);

    const std::filesystem::path& File() const { return m_file; }

private:
    std::filesystem::path m_file;
    CMyConfig m_config;
};

} // namespace dvr
