// Running another program from a benchmark, as a reference measured in the
// same run (cjpeg, ffmpeg).
#pragma once

#include <string>
#include <vector>

namespace dvr::bench {

// Runs `arguments` (the program, found on PATH, then its arguments) and waits
// for it; true when it ran and exited with 0.
bool runProgram(std::vector<std::string> arguments);

// Processor time (user and system) in seconds: of this process, and of the
// programs it has run and waited for.
double ownCpuSeconds();
double childrenCpuSeconds();

} // namespace dvr::bench
