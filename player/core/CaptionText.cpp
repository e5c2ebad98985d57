/*
 * Turns the time and channel recorded with a frame into the caption record that goes out with its
 * picture. The OSD text picks a mode, the seconds become a text, and BuildCaption joins these with
 * colour and layout. The functions keep no state, so the caller holds on to the last time text.
 */
#include "player/core/CaptionText.h"

#include "player/core/PlayerTexts.h"

#include <cstdio>
#include <ctime>

namespace dvr::player {

OsdMode OsdModeFromText(std::string_view text)
{
    if (text == "0")
        return OsdMode::Off;
    if (text == "1")
        return OsdMode::ChannelOnly;
    if (text == "2")
        return OsdMode::TimeOnly;
    return OsdMode::Full;
}

std::string CaptionTimeText(uint32_t seconds, CaptionTimeZone zone)
{
    if (seconds == 0)
        return {};
    const std::time_t t = static_cast<std::time_t>(seconds);
    std::tm tm{};
    // The reentrant forms fill the local tm, so several decode threads can format at once.
    const std::tm* ok = zone == CaptionTimeZone::Utc ? gmtime_r(&t, &tm) : localtime_r(&t, &tm);
    if (!ok)
        return {};
    char text[64];
    std::snprintf(text, sizeof text, CAPTION_TIME_FORMAT, tm.tm_year + 1900, tm.tm_mon + 1,
                  tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
    return text;
}

ChildOsd BuildCaption(const CaptionInput& in)
{
    ChildOsd osd;
    osd.reserved = in.layout;
    osd.textColor = in.fontColor;
    osd.eventIcons = 0;
    // The header counts from 0, the record from 1: header channel 3 gives 4, and 0 is free for no
    // prefix.
    const int channel = static_cast<int>(in.headerChannel) + 1;
    switch (in.mode) {
    case OsdMode::Off:
        osd.showOsd = 0;
        osd.channelNo = channel;
        osd.text = in.timeText;
        break;
    case OsdMode::ChannelOnly:
        osd.showOsd = 1;
        osd.channelNo = channel;
        break;
    case OsdMode::TimeOnly:
        osd.showOsd = 1;
        osd.channelNo = 0;
        osd.text = in.timeText;
        break;
    case OsdMode::Full:
        osd.showOsd = 1;
        osd.channelNo = channel;
        osd.text = in.timeText;
        break;
    }
    return osd;
}

} // namespace dvr::player
