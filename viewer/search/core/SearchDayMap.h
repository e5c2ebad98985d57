#pragma once
// What the recorder answered to a day search: the kind of recording of every
// channel, hour and minute of the day (RSP_DAY_MAP), the minutes recorded per
// channel and hour derived from it, the hour flags (RSP_SEARCH_HOURS), the
// minute result (RSP_SEARCH_MINUTES) and the result count that decides
// between the hour map and "No Data".
//
// Every reply is copied into a place of fixed size: a longer body is cut, a
// shorter one fills the start and leaves the rest zero.
//
// Threads: owned by the UI thread (the receiver posts the reply bodies).

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace dvr::search {

inline constexpr int kChannels = 16;
inline constexpr int kHours = 24;
inline constexpr int kMinutes = 60;

inline constexpr std::size_t kDayMapSize = kChannels * kHours * kMinutes; // 23040
inline constexpr std::size_t kHourFlagsSize = 24;
inline constexpr std::size_t kMinuteResultSize = kChannels * kMinutes; // 960

// Cell colours as COLORREF values (0x00BBGGRR), as the grid control takes them.
inline constexpr uint32_t kCellBlack = 0x000000;
inline constexpr uint32_t kCellRed = 0x0000FF;     // RGB(255, 0, 0): kind 1
inline constexpr uint32_t kCellYellow = 0x00FFFF;  // RGB(255, 255, 0): kind 2
inline constexpr uint32_t kCellBlue = 0xFF0000;    // RGB(0, 0, 255): kind 4
inline constexpr uint32_t kCellMagenta = 0xFF00FF; // RGB(255, 0, 255): kind 8
inline constexpr uint32_t kCellCyan = 0xFFFF00;    // RGB(0, 255, 255): an hour with recordings

// The minute bar's colour of a recording kind; black for 0 and for every
// kind other than 1, 2, 4 and 8 (such minutes still count for their hour).
uint32_t minuteColor(uint8_t kind);

class SearchDayMap {
public:
    // RSP_DAY_MAP: the map replaced, the hour counts rebuilt, the result
    // count set to the body's length.
    void applyDayMap(std::span<const uint8_t> body);
    // RSP_SEARCH_HOURS: the 24 flags replaced; the result count is the number
    // of flags equal to 1.
    void applySearchHours(std::span<const uint8_t> body);
    // RSP_SEARCH_MINUTES: kept; the result count is the body's length.
    void applySearchMinutes(std::span<const uint8_t> body);

    // channelIndex 0..15, hour 0..23, minute 0..59; 0 outside.
    uint8_t kind(int channelIndex, int hour, int minute) const;
    // Minutes of the hour whose kind is not 0 (0..60); 0 outside.
    int hourCount(int channelIndex, int hour) const;
    // Some channel and hour holds a recorded minute.
    bool anyRecordedHour() const;

    int resultCount() const { return m_resultCount; }
    void setResultCount(int count) { m_resultCount = count; }

    const std::array<uint8_t, kHourFlagsSize>& hourFlags() const { return m_hourFlags; }
    const std::array<uint8_t, kMinuteResultSize>& minuteResult() const { return m_minuteResult; }

private:
    std::array<uint8_t, kDayMapSize> m_kinds{};
    std::array<uint8_t, kChannels * kHours> m_hourCounts{};
    std::array<uint8_t, kHourFlagsSize> m_hourFlags{};
    std::array<uint8_t, kMinuteResultSize> m_minuteResult{};
    int m_resultCount = 0;
};

} // namespace dvr::search
