#pragma once
// What the player's Local Setting dialog does with Setting.ini and with the
// main window's settings, without the dialog:
//
// Open (the dialog opens): when the file exists, its OSD, RECDIR and FONTCOLOR
// become the main window's (the OSD reduced to channel and date-time); the
// dialog's boxes come from the file's OSD, its CAM_ID box included. Without a
// file the main window's OSD becomes "3" and its record folder the text the
// dialog's field held last; CHANNEL and DATE-TIME are set and the hidden
// CAM_ID box keeps its value. The version shown is always "1.0.0".
// Accept (OK): refused while the record folder is empty; otherwise the main
// window takes the dialog's values and the file gets OSD (with CAM_ID), RECDIR,
// FONTCOLOR and VERSION, every other key and section as loaded at Open.
//
// Threads: UI thread only, like the CMyConfig it owns.

#include "media/CMyConfig.h"
#include "media/IniSettings.h"

#include <filesystem>
#include <string>

namespace dvr::player {

inline constexpr char LOCAL_SETTING_TITLE[] = "Local Setting";
inline constexpr char SELECT_RECORD_FOLDER_TITLE[] = "Select Folder";
inline constexpr char NO_FOLDER_SELECTED_TEXT[] = "Select Folder !!";
inline constexpr char SELECT_RECORD_DIRECTORY_TEXT[] = "Select Record Directory.";

// The dialog's controls.
struct LocalSettingValues {
    OsdChecks checks;
    int fontColor = 0; // the list's selection; outside 0..5 nothing is selected
    std::string recordDir;
    std::string version;
};

class PlayerLocalSettings {
public:
    enum class AcceptResult {
        NoRecordDir, // "Select Record Directory.": nothing changed or written
        Saved,
        SaveFailed, // the main window took the values; the file is as it was
    };

    // `file`: Setting.ini beside the program.
    explicit PlayerLocalSettings(std::filesystem::path file);

    // `lastRecordDir`: what the dialog's record folder field holds;
    // `lastCamId`: what its hidden CAM_ID box holds.
    LocalSettingValues Open(IniSettings& main, const std::string& lastRecordDir, bool lastCamId);
    AcceptResult Accept(IniSettings& main, const LocalSettingValues& values);

    // A chosen folder as the record folder: with a separator at its end.
    static std::string RecordFolderText(const std::string& chosen);

private:
    std::filesystem::path m_file;
    CMyConfig m_config;
};

} // namespace dvr::player
