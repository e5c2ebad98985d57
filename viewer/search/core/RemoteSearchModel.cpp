/*
 * Holds what the search window draws, as cell colours and texts, together with the picked hour,
 * minute and range. A day search blackens the cells; replies go into the day map, from which
 * ShowHourMap colours the hours. A click on a coloured hour fills the minute bar from the same
 * map, and a press and release there set the range. The colours double as the click test: a black
 * cell cannot be picked. Nothing here takes a lock, so the calls must not overlap.
 */
#include "viewer/search/core/RemoteSearchModel.h"

#include "viewer/search/core/SearchTexts.h"

#include <utility>

namespace dvr::search {

void RemoteSearchModel::setViewer(bool administrator, const std::array<bool, 16>& hidden)
{
    m_administrator = administrator;
    m_hidden = hidden;
}

void RemoteSearchModel::OnSelectDate(const SearchDate& date)
{
    setDate(date);
    m_text1199.clear();
}

void RemoteSearchModel::OnSearchDay()
{
    m_minuteCells.fill(kCellBlack);
    m_hourCells.fill(kCellBlack);
    m_title.clear();
}

void RemoteSearchModel::OnDayMap(std::span<const uint8_t> body)
{
    m_dayMap.applyDayMap(body);
    ShowHourMap();
}

void RemoteSearchModel::OnSearchHours(std::span<const uint8_t> body)
{
    m_dayMap.applySearchHours(body);
    ShowHourMap();
}

void RemoteSearchModel::OnSearchMinutes(std::span<const uint8_t> body)
{
    // The hour map is not rebuilt here, so the texts and the selection stay as they are.
    m_dayMap.applySearchMinutes(body);
}

bool RemoteSearchModel::mayShow(int channel) const
{
    // Channels count from 1 and m_hidden from 0; the channel must be 1 to 16.
    return m_administrator || !m_hidden[static_cast<std::size_t>(channel - 1)];
}

void RemoteSearchModel::ShowHourMap()
{
    // With no recorded hour in the map, a stated result count is overruled, so the no-data text
    // appears.
    if (!m_dayMap.anyRecordedHour())
        m_dayMap.setResultCount(0);
    m_text1199.clear();
    if (m_dayMap.resultCount() > 0) {
        // Cells are only ever turned cyan here; the day search blackens them.
        for (int channel = 1; channel <= kChannels; ++channel) {
            if (!mayShow(channel))
                continue;
            for (int hour = 0; hour < kHours; ++hour)
                if (m_dayMap.hourCount(channel - 1, hour) != 0)
                    m_hourCells[static_cast<std::size_t>(channel * kHourMapCols + hour + 1)] =
                        kCellCyan;
        }
    } else {
        m_text1199 = kNoData;
    }
    // New hour data drops the picked range; a minute must be pressed again before a release
    // counts.
    m_text1204.clear();
    m_text1205.clear();
    m_selectionValid = false;
}

void RemoteSearchModel::OnGridKeyDown(int shift)
{
    if (shift == 1)
        ShowHourMap();
}

void RemoteSearchModel::clearSelectionTexts()
{
    m_text1199.clear();
    m_text1204.clear();
    m_text1205.clear();
}

bool RemoteSearchModel::OnHourMapMouseDown(int mouseRow, int mouseCol)
{
    if (m_downloading || mouseRow < 1 || mouseCol < 1 || mouseRow >= kHourMapRows ||
        mouseCol >= kHourMapCols)
        return false;
    // The rows of channels that mayShow() refuses are never coloured, so this test turns their
    // clicks away too.
    if (hourCellColor(mouseRow, mouseCol) == kCellBlack) {
        clearSelectionTexts();
        m_selectionValid = false;
        return false;
    }
    // Undoes the shift made when colouring: hour 5 of channel 2 is drawn in row 2, column 6, and a
    // click there gives hour 5 and channel 2 again.
    m_selectedHour = mouseCol - 1;
    m_selectedChannel = mouseRow;
    m_playStart = {m_selectedHour, 0, 0};
    m_title = titleText(m_entryName, m_selectedChannel);
    ShowMinuteBar(mouseRow - 1, m_selectedHour);
    m_text1298 = search::channelHourText(m_selectedChannel, m_selectedHour);
    clearSelectionTexts();
    // The minute picked in the former hour no longer applies, so a release in the minute bar is
    // ignored until a new press.
    m_selectionValid = false;
    return true;
}

void RemoteSearchModel::ShowMinuteBar(int channelIndex, int hour)
{
    for (int minute = 0; minute < kMinutes; ++minute)
        m_minuteCells[static_cast<std::size_t>(minute)] =
            minuteColor(m_dayMap.kind(channelIndex, hour, minute));
}

void RemoteSearchModel::OnMinuteBarMouseDown(int mouseCol)
{
    if (m_downloading)
        return;
    // Columns outside the bar also read as black, so this keeps the minute within range.
    if (minuteCellColor(mouseCol) == kCellBlack) {
        m_selectionValid = false;
        return;
    }
    m_playStart = {m_selectedHour, mouseCol, 0};
    m_selectionValid = true;
    m_text1199 = search::selectionText(m_selectedHour, mouseCol);
    m_rangeStart = {m_selectedHour, mouseCol, 0};
    // The end is this minute until a release says otherwise, so a release
    // outside the bar leaves a range of one minute, never an older end; the
    // texts show that range.
    m_rangeEnd = {m_selectedHour, mouseCol, 59};
    m_text1204 = search::startText(m_selectedHour, mouseCol, 0);
    m_text1205 = search::endText(m_selectedHour, mouseCol, 59);
}

void RemoteSearchModel::OnMinuteBarMouseUp(int mouseCol)
{
    if (m_downloading || !m_selectionValid)
        return;
    if (mouseCol < 0 || mouseCol >= kMinutes)
        return;
    m_rangeEnd = {m_selectedHour, mouseCol, 59};
    // Dragged to the left: in hour 10, a press at 40 and a release at 25 give 10:40:00 to
    // 10:25:59, and the swap makes it 10:25:00 to 10:40:59. Swapping the minutes is enough, as
    // both ends lie in the selected hour. Playback then starts at 25 as well.
    if (m_rangeEnd.minute < m_rangeStart.minute) {
        std::swap(m_rangeStart.minute, m_rangeEnd.minute);
        m_playStart.minute = m_rangeStart.minute;
    }
    m_rangeStart.second = 0;
    m_rangeEnd.second = 59;
    m_text1204 = search::startText(m_rangeStart.hour, m_rangeStart.minute, 0);
    m_text1205 = search::endText(m_rangeEnd.hour, m_rangeEnd.minute, 59);
}

uint32_t RemoteSearchModel::hourCellColor(int row, int col) const
{
    // Black for positions outside the grid, so callers can treat them like empty cells.
    if (row < 0 || row >= kHourMapRows || col < 0 || col >= kHourMapCols)
        return kCellBlack;
    return m_hourCells[static_cast<std::size_t>(row * kHourMapCols + col)];
}

uint32_t RemoteSearchModel::minuteCellColor(int minute) const
{
    if (minute < 0 || minute >= kMinutes)
        return kCellBlack;
    return m_minuteCells[static_cast<std::size_t>(minute)];
}

} // namespace dvr::search
