/*
 * Turns a time point into local calendar fields and formats those, so one event can build several
 * texts from the same instant.
 */
#include "viewer/connection/ClockTexts.h"

#include <cstdio>

namespace dvr {

std::tm localTimeOf(std::chrono::system_clock::time_point when)
{
    const std::time_t seconds = std::chrono::system_clock::to_time_t(when);
    std::tm local{};
    localtime_r(&seconds, &local);
    return local;
}

std::string clockText(const std::tm& local)
{
    char text[48];
    std::snprintf(text, sizeof text, "%02d : %02d : %02d", local.tm_hour, local.tm_min,
                  local.tm_sec);
    return text;
}

std::string dateTimeText(const std::tm& local)
{
    char text[64];
    // tm_mon counts from 0 and tm_year from 1900: tm_mon 2, tm_mday 5, tm_year 124 begins "03.05.
    // 2024".
    std::snprintf(text, sizeof text, "%02d.%02d. %4d  %02d:%02d:%02d", local.tm_mon + 1,
                  local.tm_mday, local.tm_year + 1900, local.tm_hour, local.tm_min, local.tm_sec);
    return text;
}

} // namespace dvr
