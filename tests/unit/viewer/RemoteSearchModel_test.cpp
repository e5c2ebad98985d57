/*
 * Drives the remote search model directly through its event functions and checks the colours,
 * texts and time range it reports. A test builds a day map body, passes it through searched(),
 * clicks an hour cell to fill the minute bar, then presses and releases on minute columns to
 * choose a range. Day map data counts channels and hours from 0, while the hour grid keeps row 0
 * and column 0 for headers, so channel index c and hour h sit in cell (c + 1, h + 1). An hour must
 * be picked before its minutes can be chosen.
 */
#include "viewer/search/core/RemoteSearchModel.h"
#include "viewer/search/core/SearchTexts.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

namespace {

using dvr::search::RemoteSearchModel;
using dvr::SearchClock;

// COLORREF values (0x00BBGGRR) written out by hand.
constexpr uint32_t kBlack = 0x000000;
// Red is in the lowest byte, so 0x0000FF is red and 0xFF0000 is blue, the reverse of the usual
// RRGGBB order.
constexpr uint32_t kRed = 0x0000FF;
constexpr uint32_t kYellow = 0x00FFFF;
constexpr uint32_t kBlue = 0xFF0000;
constexpr uint32_t kMagenta = 0xFF00FF;
constexpr uint32_t kCyan = 0xFFFF00;

// A RecordingDayMap body: one kind byte per channel 0..15, hour, minute.
struct DayMapBody {
    std::vector<uint8_t> bytes = std::vector<uint8_t>(23040, 0);

    void set(int channelIndex, int hour, int minute, uint8_t kind)
    {
        // The body is ordered by channel, then hour, then minute, 16 * 24 * 60 = 23040 bytes in
        // all. Channel index 4 at 07:06 is byte (4 * 24 + 7) * 60 + 6 = 6186. Nothing checks the
        // arguments: minute 60 would land in the next hour.
        bytes[static_cast<std::size_t>((channelIndex * 24 + hour) * 60 + minute)] = kind;
    }
    void setRange(int channelIndex, int hour, int first, int last, uint8_t kind)
    {
        for (int m = first; m <= last; ++m)
            set(channelIndex, hour, m, kind);
    }
};

std::array<bool, 16> noneHidden()
{
    return {};
}

// A model that searched 2012-03-05 as the administrator and got `body`.
RemoteSearchModel searched(const DayMapBody& body, bool admin = true,
                           std::array<bool, 16> hidden = noneHidden())
{
    RemoteSearchModel model;
    model.setEntryName("Shop");
    model.setViewer(admin, hidden);
    // The date chosen here is the one range() later returns with the start and end times.
    model.OnSelectDate({2012, 3, 5});
    model.OnSearchDay();
    model.OnDayMap(body.bytes);
    return model;
}

TEST(RemoteSearchModel, CyanHoursAreTheHoursWithRecordedMinutes)
{
    // A varied day: every channel and hour gets its own number of recorded
    // minutes (0 for some), spread over the hour, of assorted kinds.
    DayMapBody body;
    std::array<int, 16 * 24> expected{};
    for (int c = 0; c < 16; ++c)
        for (int h = 0; h < 24; ++h) {
            // The modulo 61 allows both extremes, 0 and all 60 minutes. The first condition forces
            // empty hours along the diagonals, so black cells are certain to occur.
            const int count = (c + h) % 5 == 0 ? 0 : (c * 7 + h * 13) % 61;
            // 37 and 60 share no factor, so up to 60 steps hit different minutes (0, 37, 14, ...)
            // and count is exact. The kind runs from 1 to 9 and is never 0, which would mean an
            // unrecorded minute.
            for (int i = 0; i < count; ++i)
                body.set(c, h, (i * 37) % 60, static_cast<uint8_t>(1 + (i + c) % 9));
            expected[static_cast<std::size_t>(c * 24 + h)] = count;
        }
    const RemoteSearchModel model = searched(body);

    int cyan = 0;
    for (int c = 0; c < 16; ++c)
        for (int h = 0; h < 24; ++h) {
            const int count = expected[static_cast<std::size_t>(c * 24 + h)];
            EXPECT_EQ(model.dayMap().hourCount(c, h), count) << c << " " << h;
            EXPECT_EQ(model.hourCellColor(c + 1, h + 1), count > 0 ? kCyan : kBlack)
                << c << " " << h;
            cyan += count > 0;
        }
    // Guards the test data itself: the loop above proves little unless both cyan and black cells
    // occur in good number.
    EXPECT_GT(cyan, 100);
    EXPECT_LT(cyan, 16 * 24);
    // The header row and column stay as they are.
    for (int h = 0; h <= 24; ++h)
        EXPECT_EQ(model.hourCellColor(0, h), kBlack);
    for (int r = 0; r <= 16; ++r)
        EXPECT_EQ(model.hourCellColor(r, 0), kBlack);
    EXPECT_EQ(model.selectionText(), "");
    // This is the size of the map, not the number of recorded minutes, since many minutes here are
    // 0.
    EXPECT_EQ(model.dayMap().resultCount(), 23040);
}

TEST(RemoteSearchModel, HiddenChannelsNeverTurnCyanExceptForTheAdministrator)
{
    DayMapBody body;
    for (int c = 0; c < 16; ++c)
        body.setRange(c, 10, 0, 59, 1);
    std::array<bool, 16> hidden{};
    hidden[2] = true;  // channel 3
    hidden[15] = true; // channel 16

    const RemoteSearchModel user = searched(body, false, hidden);
    for (int channel = 1; channel <= 16; ++channel) {
        const bool shown = channel != 3 && channel != 16;
        EXPECT_EQ(user.hourCellColor(channel, 11), shown ? kCyan : kBlack) << channel;
    }
    // A click on a hidden channel's recorded hour selects nothing.
    RemoteSearchModel clicked = user;
    EXPECT_FALSE(clicked.OnHourMapMouseDown(3, 11));
    EXPECT_EQ(clicked.minuteCellColor(0), kBlack);

    const RemoteSearchModel admin = searched(body, true, hidden);
    for (int channel = 1; channel <= 16; ++channel)
        EXPECT_EQ(admin.hourCellColor(channel, 11), kCyan) << channel;
}

TEST(RemoteSearchModel, MinuteBarColoursByKind)
{
    DayMapBody body;
    const std::array<std::pair<uint8_t, uint32_t>, 9> kinds{{
        {1, kRed}, {2, kYellow}, {4, kBlue}, {8, kMagenta},
        {3, kBlack}, {5, kBlack}, {16, kBlack}, {255, kBlack}, {0, kBlack},
    }};
    // The kinds go to minutes 0, 6, 12 and so on up to 48 of hour 7 on channel index 4, which is
    // cell (5, 8) in the click below.
    for (std::size_t i = 0; i < kinds.size(); ++i)
        body.set(4, 7, static_cast<int>(i) * 6, kinds[i].first);
    RemoteSearchModel model = searched(body);

    ASSERT_TRUE(model.OnHourMapMouseDown(5, 8));
    // A kind is matched as a whole value, not as a set of bits: 3 is black, although 1 is red and
    // 2 is yellow.
    for (std::size_t i = 0; i < kinds.size(); ++i)
        EXPECT_EQ(model.minuteCellColor(static_cast<int>(i) * 6), kinds[i].second)
            << int(kinds[i].first);
    // The channel is shown counting from 1 but the hour from 0, so cell (5, 8) reads as channel 5,
    // hour 7.
    EXPECT_EQ(model.channelHourText(), "CH:05 , Hour:07");
    EXPECT_EQ(model.title(), "Shop - CH 5");
    EXPECT_EQ(model.selectedChannel(), 5);
    EXPECT_FALSE(model.selectionValid());
    // With no minute chosen yet, playback would begin at the start of the clicked hour.
    EXPECT_EQ(model.playStart(), (SearchClock{7, 0, 0}));
}

TEST(RemoteSearchModel, KindThreeCountsForItsHourButCannotBeChosen)
{
    DayMapBody body;
    // Any kind other than 0 makes a minute count as recorded for its hour. Choosing it also needs
    // a kind that has a colour in the minute bar.
    body.set(0, 9, 30, 3);
    RemoteSearchModel model = searched(body);

    EXPECT_EQ(model.hourCellColor(1, 10), kCyan);
    ASSERT_TRUE(model.OnHourMapMouseDown(1, 10));
    EXPECT_EQ(model.minuteCellColor(30), kBlack);
    model.OnMinuteBarMouseDown(30);
    EXPECT_FALSE(model.selectionValid());
    EXPECT_EQ(model.selectionText(), "");
    EXPECT_EQ(model.startText(), "");
}

TEST(RemoteSearchModel, PressFortyReleaseTenGivesTheOrderedRange)
{
    DayMapBody body;
    body.setRange(0, 9, 0, 59, 1);
    RemoteSearchModel model = searched(body);
    ASSERT_TRUE(model.OnHourMapMouseDown(1, 10));

    model.OnMinuteBarMouseDown(40);
    EXPECT_TRUE(model.selectionValid());
    EXPECT_EQ(model.selectionText(), "09 : 40 ");
    EXPECT_EQ(model.startText(), "START : 09 : 40 : 00");
    // The release column is lower than the press column, so the two swap: 10 becomes the start
    // with second 0, and 40 the end with second 59, which includes the whole last minute.
    model.OnMinuteBarMouseUp(10);

    EXPECT_EQ(model.startText(), "START : 09 : 10 : 00");
    EXPECT_EQ(model.endText(), "END   : 09 : 40 : 59");
    // This text keeps the pressed minute, even though the range now starts at 10.
    EXPECT_EQ(model.selectionText(), "09 : 40 ");
    EXPECT_EQ(model.playStart(), (SearchClock{9, 10, 0}));
    const dvr::SearchRange range = model.range();
    EXPECT_EQ(range.date, (dvr::SearchDate{2012, 3, 5}));
    EXPECT_EQ(range.start, (SearchClock{9, 10, 0}));
    EXPECT_EQ(range.end, (SearchClock{9, 40, 59}));
}

TEST(RemoteSearchModel, AReleaseOutsideTheBarLeavesTheOneMinuteRange)
{
    DayMapBody body;
    body.setRange(0, 9, 0, 59, 1);
    RemoteSearchModel model = searched(body);
    ASSERT_TRUE(model.OnHourMapMouseDown(1, 10));
    // An earlier range, then a new press released outside the bar.
    model.OnMinuteBarMouseDown(5);
    model.OnMinuteBarMouseUp(8);
    // The press alone already sets the range to 09:20:00 to 09:20:59. The release at -1 adds
    // nothing, and neither end of the earlier range 5 to 8 may survive.
    model.OnMinuteBarMouseDown(20);
    model.OnMinuteBarMouseUp(-1);

    EXPECT_EQ(model.range().start, (SearchClock{9, 20, 0}));
    EXPECT_EQ(model.range().end, (SearchClock{9, 20, 59}));
    EXPECT_EQ(model.playStart(), (SearchClock{9, 20, 0}));
    EXPECT_EQ(model.startText(), "START : 09 : 20 : 00");
}

TEST(RemoteSearchModel, TheTextsAlwaysShowTheRangePlayAndDownloadUse)
{
    DayMapBody body;
    body.setRange(0, 9, 0, 59, 1);
    // Presses ('P') and releases ('R') on the minute bar's columns (-1 and 60
    // are outside it), and the range they leave.
    struct Step {
        char kind;
        int column;
    };
    struct Case {
        std::vector<Step> steps;
        int start;
        int end;
    };
    const Case cases[] = {
        {{{'P', 40}, {'R', 10}, {'P', 20}, {'R', -1}}, 20, 20}, // the range, not the last end
        {{{'P', 40}, {'R', 10}}, 10, 40},
        {{{'P', 12}, {'R', 45}}, 12, 45},
        {{{'P', 5}, {'R', 8}, {'P', 30}}, 30, 30}, // a press whose release has not come
        {{{'P', 50}, {'R', 60}}, 50, 50},
        {{{'P', 40}, {'R', 10}, {'P', 20}, {'R', 25}}, 20, 25},
    };
    for (const Case& c : cases) {
        // Each case gets a fresh model, so no range carries over from the case before.
        RemoteSearchModel model = searched(body);
        ASSERT_TRUE(model.OnHourMapMouseDown(1, 10));
        std::string steps;
        for (const Step& step : c.steps) {
            if (step.kind == 'P')
                model.OnMinuteBarMouseDown(step.column);
            else
                model.OnMinuteBarMouseUp(step.column);
            // Builds a label such as "P40 R10 " that names the failing case in the messages below.
            steps += step.kind + std::to_string(step.column) + " ";
        }
        const dvr::SearchRange range = model.range();
        EXPECT_EQ(range.start, (SearchClock{9, c.start, 0})) << steps;
        EXPECT_EQ(range.end, (SearchClock{9, c.end, 59})) << steps;
        EXPECT_EQ(model.playStart(), range.start) << steps;
        EXPECT_EQ(model.startText(), dvr::search::startText(9, c.start, 0)) << steps;
        EXPECT_EQ(model.endText(), dvr::search::endText(9, c.end, 59)) << steps;
    }
}

TEST(RemoteSearchModel, NoDataForAnEmptyDayAndForHourFlagsWithoutARecordedHour)
{
    const RemoteSearchModel empty = searched(DayMapBody{});
    EXPECT_EQ(empty.selectionText(), dvr::search::kNoData);
    EXPECT_EQ(empty.selectionText(), "No Data");
    EXPECT_EQ(empty.dayMap().resultCount(), 0);

    // A day map cut short still counts what it holds, the rest is zero.
    DayMapBody longer;
    longer.set(1, 0, 0, 1);
    // The 500 extra bytes are 1, not 0, so reading past the end of the map into any hour would
    // show up as a count.
    longer.bytes.resize(23040 + 500, 1);
    RemoteSearchModel model = searched(longer);
    EXPECT_EQ(model.hourCellColor(2, 1), kCyan);
    EXPECT_EQ(model.dayMap().hourCount(15, 23), 0) << "bytes past 23040 are not part of the map";
    // At 60 bytes an hour, 61 bytes fill hour 0 of the first channel and one minute of hour 1. All
    // later hours must read as 0.
    const std::vector<uint8_t> shortBody(61, 2);
    model.OnSearchDay();
    model.OnDayMap(shortBody);
    EXPECT_EQ(model.dayMap().hourCount(0, 0), 60);
    EXPECT_EQ(model.dayMap().hourCount(0, 1), 1);
    EXPECT_EQ(model.dayMap().hourCount(0, 2), 0);
    EXPECT_EQ(model.selectionText(), "");

    // Hour flags without a 1: "No Data", whatever the earlier map held.
    const std::vector<uint8_t> flags(24, 2);
    model.OnSearchHours(flags);
    EXPECT_EQ(model.dayMap().resultCount(), 0);
    EXPECT_EQ(model.selectionText(), "No Data");
}

TEST(RemoteSearchModel, HeaderClicksAndClicksDuringADownloadChangeNothing)
{
    DayMapBody body;
    body.setRange(0, 0, 0, 59, 2);
    RemoteSearchModel model = searched(body);
    EXPECT_FALSE(model.OnHourMapMouseDown(0, 1));
    EXPECT_FALSE(model.OnHourMapMouseDown(1, 0));
    EXPECT_FALSE(model.OnHourMapMouseDown(-1, -1));
    EXPECT_EQ(model.channelHourText(), "");

    ASSERT_TRUE(model.OnHourMapMouseDown(1, 1));
    model.OnMinuteBarMouseDown(3);
    model.OnMinuteBarMouseUp(4);
    model.setDownloading(true);
    // The same cell was accepted before the download began, so the refusal comes from the download
    // state and not from the cell.
    EXPECT_FALSE(model.OnHourMapMouseDown(1, 1));
    model.OnMinuteBarMouseDown(30);
    model.OnMinuteBarMouseUp(50);
    // The press at 30 and release at 50 were ignored, which keeps the range at the minutes 3 to 4
    // chosen earlier.
    EXPECT_EQ(model.rangeStart().minute, 3);
    EXPECT_EQ(model.rangeEnd().minute, 4);
    EXPECT_EQ(model.selectionText(), "00 : 03 ");
}

TEST(RemoteSearchModel, ANewSearchBlackensBothGridsAndShiftShowsTheMapAgain)
{
    DayMapBody body;
    body.setRange(6, 12, 0, 9, 4);
    RemoteSearchModel model = searched(body);
    ASSERT_TRUE(model.OnHourMapMouseDown(7, 13));
    model.OnMinuteBarMouseDown(2);
    ASSERT_TRUE(model.selectionValid());

    // No day map follows this search, so the checks below see the state between asking and getting
    // an answer.
    model.OnSearchDay();
    EXPECT_EQ(model.hourCellColor(7, 13), kBlack);
    EXPECT_EQ(model.minuteCellColor(2), kBlack);
    EXPECT_EQ(model.title(), "");

    model.OnGridKeyDown(0);
    EXPECT_EQ(model.hourCellColor(7, 13), kBlack);
    // The earlier map outlives the new search and only its display was cleared. Argument 1 brings
    // the hour colours back, while 0 above did nothing. The old minute selection stays gone.
    model.OnGridKeyDown(1);
    EXPECT_EQ(model.hourCellColor(7, 13), kCyan);
    EXPECT_FALSE(model.selectionValid());
    EXPECT_EQ(model.startText(), "");
}

TEST(SearchTexts, Formats)
{
    // The trailing space belongs to the text. END is padded to the width of START so that the
    // colons line up, and hours and minutes have two digits.
    EXPECT_EQ(dvr::search::selectionText(9, 5), "09 : 05 ");
    EXPECT_EQ(dvr::search::startText(10, 20, 0), "START : 10 : 20 : 00");
    EXPECT_EQ(dvr::search::endText(10, 35, 59), "END   : 10 : 35 : 59");
    EXPECT_EQ(dvr::search::channelHourText(16, 23), "CH:16 , Hour:23");
    EXPECT_EQ(dvr::search::titleText("Office", 12), "Office - CH 12");
}

} // namespace
