/*
 * Builds the names and texts of a download with snprintf and joins the folder path as plain text
 * before it is mapped.
 */
#include "viewer/search/core/DownloadNames.h"

#include "platform/paths/DrivePath.h"

#include <cstdio>

namespace dvr {

std::string downloadFolderName(SearchDate date, SearchClock start)
{
    char text[96];
    std::snprintf(text, sizeof text, "%4d%02d%02d%02d%02d%02d", date.year, date.month, date.day,
                  start.hour, start.minute, start.second);
    return text;
}

std::filesystem::path downloadFolderPath(std::string_view recordFolder, SearchDate date,
                                         SearchClock start)
{
    std::string joined(recordFolder);
    // No separator is added, so a record folder without a trailing one becomes the start of the
    // folder's name.
    joined += downloadFolderName(date, start);
    return paths::mapWindowsPath(joined);
}

std::string downloadFileName(int channel)
{
    char text[48];
    std::snprintf(text, sizeof text, "%02dCAMERA_REMOTE_BACKUP", channel);
    return text;
}

std::string downloadTimeText(int secondsOfDay)
{
    char text[64];
    // 37230 gives 10, 620 % 60 = 20 and 30.
    std::snprintf(text, sizeof text, "DOWNLOAD : %02d : %02d : %02d ", secondsOfDay / 3600,
                  secondsOfDay / 60 % 60, secondsOfDay % 60);
    return text;
}

} // namespace dvr
