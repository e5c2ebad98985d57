#pragma once
// Names and texts of a download: the folder (the record folder followed
// directly by the range start "%4d%02d%02d%02d%02d%02d"), the channel files
// ("%02dCAMERA_REMOTE_BACKUP", no extension) and the progress text.
// Plain functions: any thread.

#include "viewer/search/core/SearchTypes.h"

#include <filesystem>
#include <string>
#include <string_view>

namespace dvr {

// "20120305102000" for 10:20:00 on 2012-03-05.
std::string downloadFolderName(SearchDate date, SearchClock start);
// The record folder as the settings hold it (a Windows-form path goes through
// mapWindowsPath) joined directly with the folder name, as the recorder's
// other tools do: "C:\DVRBACKUP\" gives <C>/DVRBACKUP/20120305102000.
std::filesystem::path downloadFolderPath(std::string_view recordFolder, SearchDate date,
                                         SearchClock start);
// "01CAMERA_REMOTE_BACKUP" for channel 1.
std::string downloadFileName(int channel);
// CUR_TIME: "DOWNLOAD : %02d : %02d : %02d " (trailing blank) of a time of day.
std::string downloadTimeText(int secondsOfDay);

} // namespace dvr
