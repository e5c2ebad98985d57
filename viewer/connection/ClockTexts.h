#pragma once
// The main window's time texts, built from a broken-down local time: the clock
// ("%02d : %02d : %02d") that also ends the event status texts, and the
// date-time text ("%02d.%02d. %4d  %02d:%02d:%02d", month first) that ends the
// pop-up texts. Each call builds its own text; nothing is shared between threads.

#include <chrono>
#include <ctime>
#include <string>

namespace dvr {

// The local time of `when` (localtime_r).
std::tm localTimeOf(std::chrono::system_clock::time_point when);

std::string clockText(const std::tm& local);
std::string dateTimeText(const std::tm& local);

} // namespace dvr
