/*
 * Turns a frame's time stamp, the camera title and the OSD digit into the record shown with the
 * frame. The functions share no state; each takes what another returns: the digit becomes a mode,
 * the mode picks the parts joined into the text, and that text enters the record beside flags
 * derived from the same mode.
 */
#include "viewer/live/LiveCaption.h"

#include <cstdio>
#include <ctime>

namespace dvr {

namespace {

constexpr int kChannelBit = 1;
constexpr int kTimeBit = 2;
constexpr int kTitleBit = 4;
constexpr int kAllParts = kChannelBit | kTimeBit | kTitleBit;

std::string rightAligned16(std::string_view title)
{
    char text[40];
    // The precision limits the read to the view's length, since a string_view need not end in NUL.
    // 16 is only a minimum width: "Door" gets 12 leading spaces.
    std::snprintf(text, sizeof text, "%16.*s", static_cast<int>(title.size()), title.data());
    return text;
}

} // namespace

int liveOsdMode(std::string_view osd)
{
    if (osd.size() == 1 && osd[0] >= '0' && osd[0] <= '7')
        return osd[0] - '0';
    return kAllParts;
}

bool stampsAreUtc(int32_t firmwareNumber)
{
    return firmwareNumber > 156;
}

std::string captionTimeText(uint32_t seconds, bool utc)
{
    const std::time_t t = static_cast<std::time_t>(seconds);
    std::tm parts{};
    if ((utc ? gmtime_r(&t, &parts) : localtime_r(&t, &parts)) == nullptr)
        return {};
    char text[64];
    std::snprintf(text, sizeof text, "%d-%02d-%02d %02d:%02d:%02d", parts.tm_year + 1900,
                  parts.tm_mon + 1, parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec);
    return text;
}

std::string cameraTitleText(const std::array<char, 16>& field)
{
    size_t length = 0;
    while (length < field.size() && field[length] != '\0')
        ++length;
    return std::string(field.data(), length);
}

std::string liveCaptionText(int osdMode, std::string_view title, std::string_view timeText)
{
    switch (osdMode) {
    case 1:
        return {};
    case 4:
        return std::string(title);
    case 5:
        return rightAligned16(title);
    case 6:
    case 7:
        return rightAligned16(title) + " " + std::string(timeText);
    default: // 0, 2, 3
        return std::string(timeText);
    }
}

ChildOsd liveCaption(const LiveCaptionInput& input)
{
    ChildOsd osd;
    osd.showOsd = input.osdMode == 0 ? 0 : 1;
    // Groups as (bit set || mode 0): modes 0, 1, 3, 5 and 7 carry the channel, while 6 (4 + 2)
    // gives 0.
    osd.channelNo = (input.osdMode & kChannelBit) != 0 || input.osdMode == 0 ? input.channel : 0;
    osd.reserved = input.layout;
    osd.textColor = input.fontColor;
    osd.eventIcons = input.eventIcons;
    osd.text = input.text;
    return osd;
}

} // namespace dvr
