/*
 * Carries the local settings between their file, the main window's IniSettings and the values of
 * the dialog's controls. Open loads the file into m_config and returns what the controls are to
 * show; Accept puts the controls' values into main and saves. Both share m_config, so Accept
 * stores its keys into whatever the last Open loaded.
 */
#include "viewer/core/ViewerLocalSettings.h"

#include <cstdio>
#include <system_error>

namespace dvr {

ViewerLocalSettings::ViewerLocalSettings(std::filesystem::path file) : m_file(std::move(file)) {}

ViewerSettingValues ViewerLocalSettings::Open(IniSettings& main,
                                              const ViewerSettingValues& controls)
{
    ViewerSettingValues values = controls;
    std::error_code error;
    // The error_code overload does not throw; a check that fails yields false and takes the path
    // for a missing file.
    const bool exists = std::filesystem::exists(m_file, error);
    // Loading drops the entries of an earlier opening (all of them when the
    // file is missing, so OK then writes only our keys).
    m_config.LoadFrom(m_file.string());
    main.versionText = kSettingsVersion;
    if (!exists) {
        // viewFullFrame and fontColor keep what the caller passed in, and main's viewAlarm and
        // viewMotion stay unchanged until Accept.
        main.osdMode = "3";
        values.checks.channel = true;
        values.checks.dateTime = true;
        values.motionWindow = true;
        values.alarmWindow = true;
        values.recordDir = main.recordDir;
        return values;
    }
    const IniSettings file = readIniSettings(m_config, SettingsOwner::viewer);
    main.osdMode = file.osdMode;
    main.recordDir = file.recordDir;
    main.fontColorText = file.fontColorText;
    main.fontColor = file.fontColor;
    main.viewAlarm = file.viewAlarm;
    main.viewMotion = file.viewMotion;
    main.viewFrame = file.viewFrame;

    values.checks = osdChecksFromText(main.osdMode);
    // Only the exact text "1" ticks a box; an empty or different value leaves it clear.
    values.alarmWindow = main.viewAlarm == "1";
    values.motionWindow = main.viewMotion == "1";
    values.viewFullFrame = main.viewFrame == "1";
    values.fontColor = main.fontColor;
    values.recordDir = main.recordDir;
    values.version = main.versionText;
    return values;
}

ViewerLocalSettings::AcceptResult ViewerLocalSettings::Accept(IniSettings& main,
                                                              const ViewerSettingValues& values)
{
    // Tested before the first assignment, so a refusal changes neither main nor the file.
    if (values.recordDir.empty())
        return AcceptResult::NoRecordDir;
    main.osdMode = osdTextFromChecks(values.checks);
    main.viewMotion = values.motionWindow ? "1" : "0";
    main.viewAlarm = values.alarmWindow ? "1" : "0";
    main.viewFrame = values.viewFullFrame ? "1" : "0";
    // The colour index is the main window's: the list changed it at once.
    char text[16];
    // The text form is derived from the index, 12 giving "12", so the two agree when stored.
    std::snprintf(text, sizeof text, "%d", main.fontColor);
    main.fontColorText = text;
    main.recordDir = values.recordDir;
    storeIniSettings(m_config, main, SettingsOwner::viewer);
    // SaveAs signals success with 1; after SaveFailed main already holds the new values.
    return m_config.SaveAs(m_file.string()) == 1 ? AcceptResult::Saved : AcceptResult::SaveFailed;
}

} // namespace dvr
