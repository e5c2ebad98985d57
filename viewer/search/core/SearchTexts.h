#pragma once
// The remote search window's own texts and the formats of its selection,
// progress and title texts.

#include <string>
#include <vector>

namespace dvr::search {

inline constexpr const char* kNoData = "No Data";
inline constexpr const char* kPlaybackStartFail = "PB START FAIL";
inline constexpr const char* kCantOpenLogFile = "Error Can't Open Log File";
// A download that cannot write: its folder cannot be made (nothing is sent),
// or a channel's file cannot be written (said once per channel and download).
inline constexpr const char* kDownloadFolderFail = "Can't Create Download Folder";
inline constexpr const char* kDownloadWriteFail = "Can't Write Download File";
// The search's own control connection ended without CLOSE.
inline constexpr const char* kConnectionLost = "Connection Lost.";

// Text 1199: the pressed minute, "%02d : %02d " (hour, minute; trailing blank).
std::string selectionText(int hour, int minute);
// Text 1204: "START : %02d : %02d : %02d".
std::string startText(int hour, int minute, int second);
// Text 1205: "END   : %02d : %02d : %02d".
std::string endText(int hour, int minute, int second);
// Text 1298: "CH:%02d , Hour:%02d".
std::string channelHourText(int channel, int hour);
// The title: the address book entry's name and " - CH %d".
std::string titleText(const std::string& entryName, int channel);
// A download that did not reach its end on these channels:
// "Download incomplete: CH 2" or "Download incomplete: CH 1,3".
std::string downloadIncompleteText(const std::vector<int>& channels);

} // namespace dvr::search
