/*
 * Keeps the recorder's search replies in fixed arrays and answers range-checked look-ups from
 * them. The day map is one flat array ordered by channel, hour and minute; applying it also
 * rebuilds the per-hour counts, so both describe the same reply. The three apply methods overwrite
 * one shared result count, which therefore reflects whichever reply came last unless it is set
 * directly.
 */
#include "viewer/search/core/SearchDayMap.h"

#include <algorithm>

namespace dvr::search {

namespace {

// Copies at most the place's size; the rest of the place is zero.
template <std::size_t N>
void copyLimited(std::array<uint8_t, N>& place, std::span<const uint8_t> body)
{
    // Clearing first keeps cells of an earlier, longer reply from showing through a shorter one.
    place.fill(0);
    std::copy_n(body.begin(), std::min(body.size(), N), place.begin());
}

bool inside(int channelIndex, int hour)
{
    return channelIndex >= 0 && channelIndex < kChannels && hour >= 0 && hour < kHours;
}

int clampedLength(std::size_t length)
{
    return static_cast<int>(std::min<std::size_t>(length, 0x7FFFFFFF));
}

} // namespace

uint32_t minuteColor(uint8_t kind)
{
    switch (kind) {
    case 1:
        return kCellRed;
    case 2:
        return kCellYellow;
    case 4:
        return kCellBlue;
    case 8:
        return kCellMagenta;
    default:
        return kCellBlack;
    }
}

void SearchDayMap::applyDayMap(std::span<const uint8_t> body)
{
    copyLimited(m_kinds, body);
    for (int c = 0; c < kChannels; ++c)
        for (int h = 0; h < kHours; ++h) {
            // Channel index 2, hour 5 starts at (2 * 24 + 5) * 60 = 3180; a count is at most 60,
            // so it fits a byte.
            const auto first = m_kinds.begin() + (c * kHours + h) * kMinutes;
            m_hourCounts[static_cast<std::size_t>(c * kHours + h)] = static_cast<uint8_t>(
                std::count_if(first, first + kMinutes, [](uint8_t k) { return k != 0; }));
        }
    // The length as received, before the cut: a body of 30000 bytes gives 30000 although 23040 are
    // kept.
    m_resultCount = clampedLength(body.size());
}

void SearchDayMap::applySearchHours(std::span<const uint8_t> body)
{
    copyLimited(m_hourFlags, body);
    // A flag of 2 is stored but not counted.
    m_resultCount = static_cast<int>(std::count(m_hourFlags.begin(), m_hourFlags.end(), 1));
}

void SearchDayMap::applySearchMinutes(std::span<const uint8_t> body)
{
    m_resultCount = clampedLength(body.size());
    copyLimited(m_minuteResult, body);
}

uint8_t SearchDayMap::kind(int channelIndex, int hour, int minute) const
{
    if (!inside(channelIndex, hour) || minute < 0 || minute >= kMinutes)
        return 0;
    return m_kinds[static_cast<std::size_t>((channelIndex * kHours + hour) * kMinutes + minute)];
}

int SearchDayMap::hourCount(int channelIndex, int hour) const
{
    if (!inside(channelIndex, hour))
        return 0;
    return m_hourCounts[static_cast<std::size_t>(channelIndex * kHours + hour)];
}

bool SearchDayMap::anyRecordedHour() const
{
    return std::any_of(m_hourCounts.begin(), m_hourCounts.end(), [](uint8_t n) { return n > 0; });
}

} // namespace dvr::search
