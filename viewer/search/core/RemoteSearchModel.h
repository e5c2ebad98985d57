#pragma once
// The search window's day search and selection, without the window: the
// date asked for, the day map and its hour counts, the colours of the hour
// map (16 channels x 24 hours) and of the minute bar (60 minutes), the
// selected channel and hour, the chosen range and the texts that show them
// (1199 selection, 1204 start, 1205 end, 1298 channel and hour, the title).
// The window paints the cell colours into its two grids and forwards the
// grids' mouse row and column here.
//
//     model.OnSearchDay();                  // the request went out: grids black
//     model.OnDayMap(body);                 // reply: the hour map fills
//     model.OnHourMapMouseDown(row, col);   // a cyan hour: its minutes show
//     model.OnMinuteBarMouseDown(40);       // start 40 (and end 40:59)
//     model.OnMinuteBarMouseUp(10);         // range 10:00 .. 40:59
//     session.Play(model.date(), model.playStart());
//
// While a download runs, clicks on the grids change nothing.
//
// Threads: UI thread only (the receiver's replies are posted to it).

#include "viewer/search/core/SearchDayMap.h"
#include "viewer/search/core/SearchTypes.h"

#include <array>
#include <cstdint>
#include <span>
#include <string>

namespace dvr::search {

class RemoteSearchModel {
public:
    static constexpr int kHourMapRows = 17; // header row + channels 1..16
    static constexpr int kHourMapCols = 25; // header column + hours 0..23

    // --- who is looking and what is asked ---
    // The administrator sees every channel; anyone else not the channels
    // their rights hide (hidden[c - 1]).
    void setViewer(bool administrator, const std::array<bool, 16>& hidden);
    void setEntryName(const std::string& name) { m_entryName = name; }
    void setDate(const SearchDate& date) { m_date = date; }
    const SearchDate& date() const { return m_date; }
    // DOWNLOAD is on: the grids' clicks change nothing.
    void setDownloading(bool on) { m_downloading = on; }
    bool downloading() const { return m_downloading; }

    // --- the day search ---
    // A date was chosen in the calendar: text 1199 cleared.
    void OnSelectDate(const SearchDate& date);
    // CMD_SEARCH_DAY went out: both grids black, the title cleared.
    void OnSearchDay();
    // The replies; each of the first two shows the hour map.
    void OnDayMap(std::span<const uint8_t> body);
    void OnSearchHours(std::span<const uint8_t> body);
    void OnSearchMinutes(std::span<const uint8_t> body);
    // Cyan for every recorded hour the viewer may see ("No Data" when there
    // is none); the selection ends. Also Shift + a key on either grid.
    void ShowHourMap();
    // KeyDown on either grid: Shift (1) shows the hour map again.
    void OnGridKeyDown(int shift);

    // --- the grids' clicks (MouseRow, MouseCol of the grid) ---
    // True when the click chose an hour (the minute bar and title changed).
    bool OnHourMapMouseDown(int mouseRow, int mouseCol);
    void OnMinuteBarMouseDown(int mouseCol);
    void OnMinuteBarMouseUp(int mouseCol);

    // --- what the window shows ---
    // Hour map cell (row 1..16 = channel, col 1..24 = hour + 1); 0 elsewhere.
    uint32_t hourCellColor(int row, int col) const;
    uint32_t minuteCellColor(int minute) const;
    const std::string& selectionText() const { return m_text1199; }
    const std::string& startText() const { return m_text1204; }
    const std::string& endText() const { return m_text1205; }
    const std::string& channelHourText() const { return m_text1298; }
    const std::string& title() const { return m_title; }

    // --- the selection ---
    // A start minute is chosen (PLAY and DOWNLOAD may go).
    bool selectionValid() const { return m_selectionValid; }
    int selectedChannel() const { return m_selectedChannel; } // 1..16
    // A click on a pane selects its channel (1..16; others are ignored).
    void selectChannel(int channel)
    {
        if (channel >= 1 && channel <= kChannels)
            m_selectedChannel = channel;
    }
    int selectedHour() const { return m_selectedHour; }
    // Where PLAY starts: the chosen hour and start minute, second 0.
    SearchClock playStart() const { return m_playStart; }
    // A download's range: the date, the start (second 0) and the end (59).
    SearchRange range() const { return {m_date, m_rangeStart, m_rangeEnd}; }
    SearchClock rangeStart() const { return m_rangeStart; }
    SearchClock rangeEnd() const { return m_rangeEnd; }

    const SearchDayMap& dayMap() const { return m_dayMap; }

private:
    bool mayShow(int channel) const;
    void clearSelectionTexts();
    void ShowMinuteBar(int channelIndex, int hour);

    SearchDayMap m_dayMap;
    std::array<uint32_t, kHourMapRows * kHourMapCols> m_hourCells{};
    std::array<uint32_t, kMinutes> m_minuteCells{};

    bool m_administrator = false;
    std::array<bool, 16> m_hidden{};
    std::string m_entryName;
    SearchDate m_date;
    bool m_downloading = false;

    int m_selectedChannel = 1;
    int m_selectedHour = 0;
    bool m_selectionValid = false;
    SearchClock m_rangeStart;
    SearchClock m_rangeEnd{0, 0, 59};
    SearchClock m_playStart;

    std::string m_text1199;
    std::string m_text1204;
    std::string m_text1205;
    std::string m_text1298;
    std::string m_title;
};

} // namespace dvr::search
