/*
 * Moves settings between the ini file, the main window's IniSettings and the dialog's values. Open
 * loads the file into m_config and fills both sides from it; Accept writes the dialog's values
 * into the main settings and stores those through the same m_config. Open therefore has to run
 * before Accept, or the save would lack the file's other entries.
 */
#include "player/core/PlayerLocalSettings.h"

#include <cstdio>
#include <iterator>
#include <system_error>

namespace dvr::player {

PlayerLocalSettings::PlayerLocalSettings(std::filesystem::path file) : m_file(std::move(file)) {}

LocalSettingValues PlayerLocalSettings::Open(IniSettings& main, const std::string& lastRecordDir,
                                             bool lastCamId)
{
    LocalSettingValues values;
    values.version = dvr::kSettingsVersion;
    std::error_code error;
    // Loading drops the entries of an earlier opening (all of them when the
    // file is missing).
    m_config.LoadFrom(m_file.string());
    // Set ahead of the file check so that both paths share it; the version read from the file is
    // not used.
    main.versionText = values.version;
    // With the error_code overload a failed query does not throw but returns false, and so counts
    // as a missing file.
    if (!std::filesystem::exists(m_file, error)) {
        main.osdMode = "3";
        main.recordDir = lastRecordDir;
        values.checks = {.channel = true, .dateTime = true, .camId = lastCamId};
        values.recordDir = lastRecordDir;
        values.fontColor = main.fontColor;
        return values;
    }
    const IniSettings file = dvr::readIniSettings(m_config, dvr::SettingsOwner::player);
    values.checks = dvr::osdChecksFromText(file.osdMode);
    main.osdMode = dvr::playerOsdMode(file.osdMode);
    main.recordDir = file.recordDir;
    main.fontColorText = file.fontColorText;
    main.fontColor = file.fontColor;
    values.fontColor = file.fontColor;
    values.recordDir = file.recordDir;
    return values;
}

PlayerLocalSettings::AcceptResult PlayerLocalSettings::Accept(IniSettings& main,
                                                              const LocalSettingValues& values)
{
    if (values.recordDir.empty())
        return AcceptResult::NoRecordDir;
    // The full text, camera id included, has to stand in main while storeIniSettings reads it;
    // reducing it earlier would drop that part from the file.
    main.osdMode = dvr::osdTextFromChecks(values.checks);
    // A colour outside the list (nothing selected) keeps the stored one.
    if (values.fontColor >= 0 && values.fontColor < static_cast<int>(std::size(dvr::kFontColorNames))) {
        // Number and text change together: selection 3 gives fontColor 3 and fontColorText "3",
        // while -1 leaves both alone.
        main.fontColor = values.fontColor;
        char text[16];
        std::snprintf(text, sizeof text, "%d", values.fontColor);
        main.fontColorText = text;
    }
    main.recordDir = values.recordDir;
    dvr::storeIniSettings(m_config, main, dvr::SettingsOwner::player);
    const bool saved = m_config.SaveAs(m_file.string()) == 1;
    // The file keeps the camera-id part; the player shows no camera id.
    main.osdMode = dvr::playerOsdMode(main.osdMode);
    return saved ? AcceptResult::Saved : AcceptResult::SaveFailed;
}

std::string PlayerLocalSettings::RecordFolderText(const std::string& chosen)
{
    return dvr::recordFolderText(chosen);
}

} // namespace dvr::player
