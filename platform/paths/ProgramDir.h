#pragma once
// "Beside the program": the folder of the running executable, or the folder
// named by DVR_PROGRAM_DIR when that variable is set and not empty (tests give
// every program run its own folder so that parallel runs never share
// Setting.ini, address.dat or EventLog).
//
// Any thread may call these; the environment is read at every call.

#include <filesystem>
#include <string_view>

namespace dvr::paths {

// The program's folder (from /proc/self/exe); "." when that cannot be read.
std::filesystem::path programDir();

// programDir() / name, e.g. besideProgram("Setting.ini").
std::filesystem::path besideProgram(std::string_view name);

} // namespace dvr::paths
