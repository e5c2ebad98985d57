/*
 * Reads small reply bodies and turns an event mask into icon codes, a channel list and display
 * texts. applyEventMask does the main work on the caller's icon table; the text builders then take
 * its lastChannel and channelList. No state is kept between calls.
 */
#include "viewer/connection/DispatchRules.h"

#include "platform/bytes/Bytes.h"
#include "viewer/protocol/WireRecord.h"

#include <algorithm>

namespace dvr {

uint32_t leadingUint32(std::span<const uint8_t> body)
{
    // Starts at zero, so a two-byte body 01 02 reads as 0x0201.
    std::array<uint8_t, 4> bytes{};
    overlayBytes(bytes, body);
    return getLE32(bytes.data());
}

std::string logTextFromBody(std::span<const uint8_t> body)
{
    return fieldText(body);
}

uint8_t mergeEventIcon(EventKind kind, uint8_t current)
{
    if (kind == EventKind::Alarm)
        return current == kIconMotion || current == kIconBoth ? kIconBoth : kIconAlarm;
    return current == kIconAlarm || current == kIconBoth ? kIconBoth : kIconMotion;
}

EventMaskResult applyEventMask(EventKind kind, uint32_t mask, int channelCount, EventIcons& icons,
                               int& firstChannel)
{
    constexpr std::size_t kListLimit = 49;
    EventMaskResult result;
    // The clamp keeps both the shift and the index into the 17 icon entries in range.
    const int channels = std::clamp(channelCount, 0, 16);
    for (int channel = 1; channel <= channels; ++channel) {
        // With 4 channels, mask 0x15 matches channels 1 and 3; bit 4 is channel 5 and is not
        // looked at.
        if ((mask & (1u << (channel - 1))) == 0)
            continue;
        const std::string item = std::to_string(channel) + ",";
        // All sixteen numbers with their commas take 39 characters, so the limit does not cut a
        // full list.
        if (result.channelList.size() + item.size() <= kListLimit)
            result.channelList += item;
        result.lastChannel = channel;
        // A channel set by an earlier event stays.
        if (firstChannel == -1)
            firstChannel = channel;
        icons[channel] = mergeEventIcon(kind, icons[channel]);
    }
    if (!result.channelList.empty())
        result.channelList.pop_back();
    return result;
}

const char* eventWords(EventKind kind)
{
    return kind == EventKind::Alarm ? "Alarm Event CH" : "Motion Event CH";
}

std::string eventStatusText(EventKind kind, int lastChannel, const std::string& clockText)
{
    return eventWords(kind) + std::to_string(lastChannel) + " -- " + clockText;
}

std::string eventPopupText(EventKind kind, int lastChannel, const std::string& dateTimeText)
{
    return eventWords(kind) + std::to_string(lastChannel) + " " + dateTimeText;
}

std::string eventLogText(EventKind kind, const std::string& channelList)
{
    return eventWords(kind) + channelList;
}

} // namespace dvr
