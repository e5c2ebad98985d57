/*
 * Fills, reads and writes the text settings that the viewer and the player keep in one INI
 * section, and converts some of them to usable values. Start-up goes through
 * loadStartupSettings(), which either stores the defaults in the config and saves it, or loads the
 * config and copies the keys out. The resulting IniSettings is a separate copy, so a later change
 * reaches the file only through storeIniSettings() and a save of the config. SettingsOwner decides
 * at each step whether the viewer's extra keys take part.
 */
#include "media/IniSettings.h"

#include "platform/paths/DrivePath.h"
#include "platform/paths/ProgramDir.h"

#include <climits>
#include <cstdlib>
#include <system_error>

namespace dvr {

namespace {

constexpr const char* kOsd = "OSD";
constexpr const char* kRecordDir = "RECDIR";
constexpr const char* kFontColor = "FONTCOLOR";
constexpr const char* kVersion = "VERSION";
constexpr const char* kViewMotion = "VIEWMOTION";
constexpr const char* kViewAlarm = "VIEWALARM";
constexpr const char* kViewFrame = "VIEWFRAME";

} // namespace

std::filesystem::path settingsFilePath()
{
    return paths::besideProgram(kSettingsFileName);
}

IniSettings defaultIniSettings(SettingsOwner owner)
{
    const bool viewer = owner == SettingsOwner::viewer;
    // fontColorText and fontColor hold the same value twice and must agree, because only a read
    // from the config derives the number from the text.
    return IniSettings{
        .osdMode = "3",
        .recordDir = kDefaultRecordDir,
        .fontColorText = "0",
        .fontColor = 0,
        .versionText = kSettingsVersion,
        .viewMotion = viewer ? "1" : "",
        .viewAlarm = viewer ? "1" : "",
        .viewFrame = viewer ? "0" : "",
    };
}

void storeIniSettings(CMyConfig& config, const IniSettings& settings, SettingsOwner owner)
{
    config.SetString(kSettingsSection, kOsd, settings.osdMode);
    config.SetString(kSettingsSection, kRecordDir, settings.recordDir);
    // The text is what gets stored; a caller that changes only the number fontColor changes
    // nothing in the config.
    config.SetString(kSettingsSection, kFontColor, settings.fontColorText);
    config.SetString(kSettingsSection, kVersion, settings.versionText);
    if (owner == SettingsOwner::viewer) {
        config.SetString(kSettingsSection, kViewMotion, settings.viewMotion);
        config.SetString(kSettingsSection, kViewAlarm, settings.viewAlarm);
        config.SetString(kSettingsSection, kViewFrame, settings.viewFrame);
    }
}

IniSettings readIniSettings(const CMyConfig& config, SettingsOwner owner)
{
    IniSettings settings;
    settings.osdMode = config.GetString(kSettingsSection, kOsd);
    settings.recordDir = config.GetString(kSettingsSection, kRecordDir);
    settings.fontColorText = config.GetString(kSettingsSection, kFontColor);
    settings.fontColor = parseDecimal(settings.fontColorText);
    settings.versionText = config.GetString(kSettingsSection, kVersion);
    if (owner == SettingsOwner::viewer) {
        settings.viewMotion = config.GetString(kSettingsSection, kViewMotion);
        settings.viewAlarm = config.GetString(kSettingsSection, kViewAlarm);
        settings.viewFrame = config.GetString(kSettingsSection, kViewFrame);
    }
    return settings;
}

IniSettings loadStartupSettings(CMyConfig& config, const std::filesystem::path& file,
                                SettingsOwner owner)
{
    IniSettings settings;
    // Only a file that is surely missing gets the defaults; one that cannot be
    // looked at is left alone (its keys read as empty texts).
    std::error_code error;
    // exists() also returns false when the lookup itself fails, for example on a folder without
    // access; the error code tells that case from a missing file, so existing settings are not
    // overwritten with defaults.
    const bool missing = !std::filesystem::exists(file, error) && !error;
    if (missing) {
        settings = defaultIniSettings(owner);
        storeIniSettings(config, settings, owner);
        config.SaveAs(file.string());
    } else {
        config.LoadFrom(file.string());
        settings = readIniSettings(config, owner);
    }
    // Runs after the store and the load, so only the returned copy is reduced: with OSD=7 in the
    // file the player works with "3" while the config still holds "7".
    if (owner == SettingsOwner::player)
        settings.osdMode = playerOsdMode(settings.osdMode);
    return settings;
}

bool ensureFolder(std::string_view folder)
{
    if (folder.empty())
        return false;
    const std::filesystem::path path = paths::mapWindowsPath(folder);
    std::error_code error;
    if (std::filesystem::is_directory(path, error))
        return true;
    std::filesystem::create_directories(path, error);
    // Asks the file system again instead of using the result of create_directories(), which is
    // also false when there was nothing left to create, as when another process made the folder in
    // between.
    return std::filesystem::is_directory(path, error);
}

bool createStartupFolder(const IniSettings& settings, SettingsOwner owner)
{
    // Both branches give a temporary std::string, which lives until ensureFolder() returns, so the
    // view passed to it stays valid for the call.
    return ensureFolder(owner == SettingsOwner::viewer ? std::string(kViewerBackupFolder)
                                                       : settings.recordDir);
}

std::string playerOsdMode(const std::string& osd)
{
    // Subtracting 4 from the character clears the camera-id bit: '6' (date-time and camera id)
    // becomes '2' (date-time).
    if (osd.size() == 1 && osd[0] >= '4' && osd[0] <= '7')
        return std::string(1, static_cast<char>(osd[0] - 4));
    return osd;
}

std::string recordFolderText(const std::string& chosen)
{
    if (chosen.empty() || chosen.back() == '/' || chosen.back() == '\\')
        return chosen;
    // A backslash anywhere or a colon as second character marks the Windows form: "D:" becomes
    // "D:\", while "/home/rec" becomes "/home/rec/".
    const bool windowsForm = chosen.find('\\') != std::string::npos ||
                             (chosen.size() >= 2 && chosen[1] == ':');
    return chosen + (windowsForm ? '\\' : '/');
}

OsdChecks osdChecksFromText(const std::string& osd)
{
    if (osd.size() == 1 && osd[0] >= '0' && osd[0] <= '6') {
        // The digit's bits are the boxes: "5" is 1 + 4, so channel and camera id are set and
        // date-time is not.
        const int bits = osd[0] - '0';
        return {(bits & 1) != 0, (bits & 2) != 0, (bits & 4) != 0};
    }
    return {true, true, true};
}

std::string osdTextFromChecks(const OsdChecks& checks)
{
    const int bits = (checks.channel ? 1 : 0) + (checks.dateTime ? 2 : 0) + (checks.camId ? 4 : 0);
    return std::string(1, static_cast<char>('0' + bits));
}

int parseDecimal(const std::string& text)
{
    const long value = std::strtol(text.c_str(), nullptr, 10);
    // Where long is wider than int, "3000000000" arrives here intact and is clamped to 2147483647;
    // a number beyond long has already been limited by strtol.
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return static_cast<int>(value);
}

} // namespace dvr
