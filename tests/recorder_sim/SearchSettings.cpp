/*
 * Builds the day maps a simulated disk is filled with and converts requested dates to seconds.
 * demoDayMap() paints its pattern through markRecorded(), where later marks overwrite earlier
 * ones.
 */
#include "tests/recorder_sim/SearchSettings.h"

#include <ctime>

namespace dvr::sim {

void markRecorded(Bytes& dayMap, int channel, int hour, int firstMinute, int lastMinute,
                  uint8_t kind)
{
    // Done before the range check, so even an ignored call leaves a map of full size.
    dayMap.resize(kDayMapSize, 0);
    if (channel < 1 || channel > 16 || hour < 0 || hour > 23)
        return;
    for (int minute = firstMinute; minute <= lastMinute; ++minute) {
        if (minute >= 0 && minute < 60)
            dayMap[static_cast<size_t>(((channel - 1) * 24 + hour) * 60 + minute)] = kind;
    }
}

Bytes demoDayMap(int channels)
{
    Bytes map(kDayMapSize, 0);
    for (int channel = 1; channel <= channels; ++channel) {
        for (int hour = 0; hour < 24; ++hour) {
            if ((hour + channel) % 7 == 0)
                continue; // a gap in the day
            markRecorded(map, channel, hour, 0, 59, 1);
            // Channel 16 gets minutes 26 to 41, still within the hour.
            if (hour % 3 == channel % 3)
                markRecorded(map, channel, hour, 10 + channel, 25 + channel, 4);
            if (hour % 5 == 0)
                markRecorded(map, channel, hour, 40, 44, 2);
        }
    }
    return map;
}

// Reads six consecutive 32-bit words: year, month, day, hour, minute, second.
uint32_t requestedSeconds(const uint8_t* words, bool utc)
{
    std::tm when{};
    when.tm_year = static_cast<int>(readU32(words)) - 1900;
    when.tm_mon = static_cast<int>(readU32(words + 4)) - 1;
    when.tm_mday = static_cast<int>(readU32(words + 8));
    when.tm_hour = static_cast<int>(readU32(words + 12));
    when.tm_min = static_cast<int>(readU32(words + 16));
    when.tm_sec = static_cast<int>(readU32(words + 20));
    // Lets mktime() decide whether daylight saving applies.
    when.tm_isdst = -1;
    const time_t seconds = utc ? timegm(&when) : mktime(&when);
    // A failed conversion or a date before 1970 becomes 0.
    return seconds < 0 ? 0 : static_cast<uint32_t>(seconds);
}

} // namespace dvr::sim
