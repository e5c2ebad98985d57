#pragma once
// The parts of the control receiver's dispatch that need no socket and no window:
// reading the small reply bodies, and turning alarm and motion masks into
// per-channel icon codes and the event texts.

#include "viewer/protocol/CommandCode.h"

#include <array>
#include <cstdint>
#include <span>
#include <string>

namespace dvr {

// A uint32 body (event mask, the refused code of RSP_GROUP_FAILED): its first four
// bytes, little-endian; a shorter body fills only the low bytes of 0.
uint32_t leadingUint32(std::span<const uint8_t> body);

// RSP_LOG_TEXT: the body up to its first zero byte, at most the body's length.
std::string logTextFromBody(std::span<const uint8_t> body);

enum class EventKind { Alarm, Motion };

// One alarm or motion event as the receiver saw it, posted to the window,
// which owns the pop-ups' state.
struct EventNotice {
    EventKind kind = EventKind::Alarm;
    int firstChannel = 0;     // the first channel of its mask (1..16)
    std::string popupText;    // eventPopupText of its highest channel
    bool popupWanted = false; // VIEWALARM (VIEWMOTION) was "1"
};

// Event icon codes of a channel's caption.
inline constexpr uint8_t kIconNone = 0;
inline constexpr uint8_t kIconAlarm = 1;
inline constexpr uint8_t kIconMotion = 2;
inline constexpr uint8_t kIconBoth = 3;

// Per-channel icon codes, indexed by the channel number 1..16 (index 0 not used).
using EventIcons = std::array<uint8_t, 17>;

// The merge rule: an alarm on a channel that shows motion (2 or 3) gives 3, else 1;
// motion on a channel that shows an alarm (1 or 3) gives 3, else 2.
uint8_t mergeEventIcon(EventKind kind, uint8_t current);

struct EventMaskResult {
    int lastChannel = 0;     // 0: no channel matched, nothing else follows
    std::string channelList; // "1,3": the matched channels, at most 49 characters
};

// Applies a mask (bit c - 1 for channel c) to channels 1..channelCount (at most
// 16); bits above the channel count are ignored. Updates each matched channel's
// icon and sets firstChannel (the pop-up's channel) to the first match when it
// is -1.
EventMaskResult applyEventMask(EventKind kind, uint32_t mask, int channelCount, EventIcons& icons,
                               int& firstChannel);

// "Alarm Event CH" or "Motion Event CH".
const char* eventWords(EventKind kind);

// Status text: words + channel + " -- " + the clock text ("%02d : %02d : %02d").
std::string eventStatusText(EventKind kind, int lastChannel, const std::string& clockText);

// Pop-up text: words + channel + " " + the date-time text.
std::string eventPopupText(EventKind kind, int lastChannel, const std::string& dateTimeText);

// Event log text: words + the channel list.
std::string eventLogText(EventKind kind, const std::string& channelList);

} // namespace dvr
