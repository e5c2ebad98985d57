/*
 * Builds the search window's short texts, with numbers going through one printf-style helper and
 * variable-length parts joined as strings.
 */
#include "viewer/search/core/SearchTexts.h"

#include <cstdarg>
#include <cstdio>

namespace dvr::search {

namespace {

__attribute__((format(printf, 1, 2))) std::string format(const char* pattern, ...)
{
    // Longer output would be cut to 63 characters plus the terminator; the patterns here take only
    // ints and stay below that.
    char text[64];
    va_list args;
    va_start(args, pattern);
    std::vsnprintf(text, sizeof text, pattern, args);
    va_end(args);
    return text;
}

} // namespace

std::string selectionText(int hour, int minute)
{
    return format("%02d : %02d ", hour, minute);
}

std::string startText(int hour, int minute, int second)
{
    return format("START : %02d : %02d : %02d", hour, minute, second);
}

std::string endText(int hour, int minute, int second)
{
    // The three blanks put the first colon in the same column as in the START text.
    return format("END   : %02d : %02d : %02d", hour, minute, second);
}

std::string channelHourText(int channel, int hour)
{
    return format("CH:%02d , Hour:%02d", channel, hour);
}

std::string titleText(const std::string& entryName, int channel)
{
    // The name is joined outside the fixed buffer, so a long one is not cut.
    return entryName + format(" - CH %d", channel);
}

std::string downloadIncompleteText(const std::vector<int>& channels)
{
    std::string text = "Download incomplete: CH ";
    for (size_t i = 0; i < channels.size(); ++i)
        text += (i == 0 ? "" : ",") + std::to_string(channels[i]);
    return text;
}

} // namespace dvr::search
