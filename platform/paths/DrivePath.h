#pragma once
// Windows-form paths of the programs ("C:\DVRBACKUP\", "C:\Capture.bmp") mapped
// onto this machine's folders. Every place that turns such a text into a file
// name goes through mapWindowsPath().
//
// Rules:
// - "X:..." (a drive letter and a colon): the drive's folder (driveRoot) followed by
//   the rest, backslashes turned into slashes, repeated separators collapsed.
//   "C:\DVRBACKUP\" -> "$HOME/DVRBACKUP/" when DVR_DRIVE_C is not set.
// - "\..." (the root of the current drive): taken as drive C.
// - A relative text holding backslashes ("EventLog\20240101"): backslashes become
//   slashes, nothing else changes.
// - Anything else, in particular every absolute Linux path, passes unchanged.
//
// Drive folders: drive C is the folder named by DVR_DRIVE_C, or the user's home
// folder when that variable is unset or empty. Any other drive letter X is the
// folder named by DVR_DRIVE_X when set, else the folder "drive_x" (lower-case
// letter) inside drive C's folder, so "D:\REC" never lands in drive C's own
// "REC". Letters are matched without regard to case ("c:\" is drive C).
//
// The environment is read at every call; any thread may call these functions
// as long as nobody changes the environment at the same time (tests set it
// before they start threads).

#include <filesystem>
#include <string_view>

namespace dvr::paths {

// The folder that stands for drive `letter` (A..Z, either case).
std::filesystem::path driveRoot(char letter);

// The user's home folder: $HOME, else the password database's entry, else "/".
std::filesystem::path homeDir();

// Maps a Windows-form path as described above.
std::filesystem::path mapWindowsPath(std::string_view path);

} // namespace dvr::paths
