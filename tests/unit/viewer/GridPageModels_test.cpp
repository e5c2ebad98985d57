/*
 * Drives the two grid page models through Open, simulated drags and OnUpdate, then compares cell
 * colours and the bytes of the message that comes out. The motion page flips the cells of a
 * dragged rectangle for one channel at a time; the schedule pages paint them with a selected
 * value. Edits stay in the page until a channel change or OnUpdate, which take the DvrSettings
 * again. Motion cells count from 0, while the schedule grid keeps row 0 and column 0 for headers,
 * so its day and hour are one less than the row and column.
 */
#include "viewer/setup/core/MotionPageModel.h"
#include "viewer/setup/core/SchedulePageModel.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;
using dvr::setup::GridCell;
using dvr::setup::MotionPageModel;
using dvr::setup::SchedulePageModel;
using dvr::setup::ScheduleKind;

// A COLORREF holds red in its low byte and blue in its high one, the reverse of the usual RRGGBB
// notation.
constexpr uint32_t kRed = 0x0000FF;  // RGB(255, 0, 0) as a COLORREF
constexpr uint32_t kBlue = 0xFF0000; // RGB(0, 0, 255)

// No mouse moves are sent, so the model must work out the rectangle from the press and release
// cells alone.
void drag(MotionPageModel& page, GridCell from, GridCell to)
{
    page.OnGridMouseDown(from);
    page.OnGridMouseUp(to);
}

// Paints with the value last given to OnSelectPaintValue, so select one before dragging.
void drag(SchedulePageModel& page, GridCell from, GridCell to)
{
    page.OnGridMouseDown(from);
    page.OnGridMouseUp(to);
}

// The cells (row * 11 + col) that are red.
std::set<int> redCells(const MotionPageModel& page)
{
    std::set<int> red;
    for (int r = 0; r < MotionPageModel::kRows; ++r)
        for (int c = 0; c < MotionPageModel::kCols; ++c)
            if (page.cellColor(r, c) == kRed)
                red.insert(r * 11 + c);
    return red;
}

// Both bounds are inclusive and must be in ascending order; a reversed pair gives an empty set.
std::set<int> rectangle(int r0, int r1, int c0, int c1)
{
    std::set<int> cells;
    for (int r = r0; r <= r1; ++r)
        for (int c = c0; c <= c1; ++c)
            cells.insert(r * 11 + c);
    return cells;
}

TEST(MotionPageModel, DragsFlipTheirRectangleInEitherDirection)
{
    DvrSettings s;
    MotionPageModel page;
    page.Open(s, 0);

    drag(page, {4, 4}, {4, 4}); // a click flips one cell
    EXPECT_EQ(redCells(page), (std::set<int>{4 * 11 + 4}));
    drag(page, {4, 4}, {4, 4});
    EXPECT_TRUE(redCells(page).empty());

    // Pressed at the bottom right and released at the top left, so the model has to sort the
    // corners itself.
    drag(page, {7, 9}, {2, 1});
    EXPECT_EQ(redCells(page), rectangle(2, 7, 1, 9));
    drag(page, {2, 9}, {7, 1}); // the same rectangle by its other corners restores it
    EXPECT_TRUE(redCells(page).empty());

    drag(page, {0, 0}, {1, 1});
    drag(page, {1, 1}, {2, 2}); // the shared cell flips back
    std::set<int> expected = rectangle(0, 1, 0, 1);
    // Builds the symmetric difference: cell 12 (row 1, col 1) is in both squares and is erased,
    // leaving 0, 1, 11, 13, 23 and 24.
    for (int c : rectangle(1, 2, 1, 2)) {
        if (!expected.erase(c))
            expected.insert(c);
    }
    EXPECT_EQ(redCells(page), expected);

    const std::set<int> before = redCells(page);
    // The release at 5, 5 must not complete a rectangle from the previous drag's press.
    drag(page, {-1, -1}, {5, 5}); // a press outside the cells
    drag(page, {5, 5}, {-1, 3});  // a release outside the cells
    EXPECT_EQ(redCells(page), before);
}

TEST(MotionPageModel, MasksGoBackAsZeroOrOneAndOtherChannelsUnchanged)
{
    DvrSettings s;
    s.motionArea.area[2][0] = 2;   // shown red, sent as 1
    s.motionArea.area[2][109] = 0xFF;
    s.motionArea.area[1][5] = 1;
    s.motionArea.area[9][50] = 9;  // beyond a 4-channel recorder: goes back as it came
    MotionPageModel page;
    page.Open(s, 2);
    EXPECT_EQ(redCells(page), (std::set<int>{0, 109}));

    drag(page, {0, 0}, {0, 1}); // cell 0 off, cell 1 on
    // Leaving channel 2 writes its mask into s, and every red cell becomes 1: cell 109 held 0xFF
    // and changes although no drag touched it.
    page.OnSelectChannel(s, 1);
    EXPECT_EQ(redCells(page), (std::set<int>{5}));
    EXPECT_EQ(s.motionArea.area[2][0], 0);
    EXPECT_EQ(s.motionArea.area[2][1], 1);
    EXPECT_EQ(s.motionArea.area[2][109], 1);

    page.OnSelectChannel(s, 2);
    EXPECT_EQ(redCells(page), (std::set<int>{1, 109}));

    const std::vector<dvr::Message> group = page.OnUpdate(s);
    ASSERT_EQ(group.size(), 1u);
    EXPECT_EQ(group[0].code, 0x13000019u);
    ASSERT_EQ(group[0].body.size(), 1760u);
    // The body is 16 masks of 110 bytes, a cell being at channel * 110 + row * 11 + col; the last
    // cell of channel 2 is byte 329.
    Bytes expected(1760, 0);
    expected[110 * 1 + 5] = 1;
    expected[110 * 2 + 1] = 1;
    expected[110 * 2 + 109] = 1;
    expected[110 * 9 + 50] = 9;
    EXPECT_EQ(group[0].body, expected);
}

// The bytes of a schedule setting that are not 0.
std::map<int, uint8_t> setBytes(const dvr::Message& m)
{
    std::map<int, uint8_t> set;
    // Since only non-zero bytes are kept, two equal maps also show that all the other bytes are 0.
    for (std::size_t i = 0; i < m.body.size(); ++i)
        if (m.body[i] != 0)
            set[static_cast<int>(i)] = m.body[i];
    return set;
}

TEST(SchedulePageModel, MondayToFridayEightToFive)
{
    DvrSettings s;
    SchedulePageModel page(ScheduleKind::Weekly);
    page.Open(s);
    page.OnSelectPaintValue(1); // "Record"
    // Rows 2 to 6 are days 1 to 5, with Sunday as day 0, and columns 9 to 18 are hours 8 to 17.
    drag(page, {2, 9}, {6, 18});
    for (int col = 9; col <= 18; ++col)
        EXPECT_EQ(page.cellColor(4, col), kRed);
    EXPECT_EQ(page.cellColor(1, 9), 0u);
    EXPECT_EQ(page.cellColor(2, 19), 0u);

    const std::vector<dvr::Message> group = page.OnUpdate(s);
    ASSERT_EQ(group.size(), 1u);
    EXPECT_EQ(group[0].code, 0x1300001Bu);
    ASSERT_EQ(group[0].body.size(), 168u);
    std::map<int, uint8_t> expected;
    // Bytes run day by day: Monday hour 8 is 1 * 24 + 8 = 32 and Friday hour 17 is 137.
    for (int day = 1; day <= 5; ++day)
        for (int hour = 8; hour <= 17; ++hour)
            expected[day * 24 + hour] = 1;
    EXPECT_EQ(setBytes(group[0]), expected);
    EXPECT_EQ(expected.size(), 50u);
}

TEST(SchedulePageModel, HeaderCellsInDrags)
{
    struct Case {
        const char* what;
        GridCell from;
        GridCell to;
        dvr::setup::CellRange painted; // rows first..last, cols first..last; empty when last < first
    };
    // A press on a header starts nothing, but a release on one is pulled to the first row or
    // column: 4, 6 to 0, 9 paints rows 1 to 4. The {} entries need a default CellRange to be
    // empty, as a zeroed one would contain cell 0, 0.
    const Case cases[] = {
        {"press on the header row", {0, 5}, {3, 8}, {}},
        {"press on the header column", {3, 0}, {5, 8}, {}},
        {"press on the corner", {0, 0}, {5, 8}, {}},
        {"release on the header row", {4, 6}, {0, 9}, {1, 4, 6, 9}},
        {"release on the header column", {4, 6}, {2, 0}, {2, 4, 1, 6}},
        {"release on the corner", {3, 3}, {0, 0}, {1, 3, 1, 3}},
        {"press outside", {-1, -1}, {3, 3}, {}},
        {"release outside", {3, 3}, {-1, -1}, {}},
    };
    for (const Case& c : cases) {
        DvrSettings s;
        SchedulePageModel page(ScheduleKind::Weekly);
        page.Open(s);
        page.OnSelectPaintValue(2);
        drag(page, c.from, c.to);
        // Starts at 0 so that the header cells are also checked to stay without paint.
        for (int r = 0; r < page.rows(); ++r) {
            for (int k = 0; k < SchedulePageModel::kCols; ++k) {
                const bool inside = r >= c.painted.firstRow && r <= c.painted.lastRow &&
                                    k >= c.painted.firstCol && k <= c.painted.lastCol;
                EXPECT_EQ(page.cellColor(r, k), inside ? kBlue : 0u)
                    << c.what << " row " << r << " col " << k;
            }
        }
    }
}

TEST(SchedulePageModel, MonthlyGridAndItsCodings)
{
    DvrSettings s;
    s.schedule.month[30][0] = 1;
    s.schedule.month[30][23] = 2;
    s.schedule.month[0][0] = 7;  // none of None, Record, Event: no colour
    s.schedule.month[0][1] = 9;  // the same, but painted over below
    s.schedule.week[0][0] = 2;   // the weekly schedule is not the monthly page's
    SchedulePageModel page(ScheduleKind::Monthly);
    page.Open(s);
    EXPECT_EQ(page.rows(), 32);
    EXPECT_EQ(page.cornerText(), "Day/Time");
    EXPECT_EQ(page.dayText(30), "D31");
    EXPECT_EQ(page.cellColor(31, 1), kRed);
    EXPECT_EQ(page.cellColor(31, 24), kBlue);
    EXPECT_EQ(page.cellColor(1, 1), 0u);

    page.OnSelectPaintValue(0); // "None"
    drag(page, {1, 2}, {1, 2});
    drag(page, {31, 5}, {31, 6});
    page.OnSelectPaintValue(1);
    // Row 31, column 5 is day index 30, hour 4, so byte 30 * 24 + 4 = 724; column 6 keeps the None
    // painted before.
    drag(page, {31, 5}, {31, 5});
    const std::vector<dvr::Message> group = page.OnUpdate(s);
    ASSERT_EQ(group.size(), 1u);
    EXPECT_EQ(group[0].code, 0x1300001Cu);
    ASSERT_EQ(group[0].body.size(), 744u);
    // Day 31 is bytes 720 to 743.
    EXPECT_EQ(setBytes(group[0]), (std::map<int, uint8_t>{{0, 7}, {720, 1}, {724, 1}, {743, 2}}));
    EXPECT_EQ(s.schedule.week[0][0], 2);
}

TEST(SchedulePageModel, WeeklyTextsAndPaintValueKeptByThePage)
{
    SchedulePageModel weekly(ScheduleKind::Weekly);
    SchedulePageModel monthly(ScheduleKind::Monthly);
    EXPECT_EQ(weekly.paintValue(), 0);
    EXPECT_EQ(weekly.cornerText(), "Week/Time");
    EXPECT_EQ(weekly.dayText(0), "SUN");
    EXPECT_EQ(weekly.dayText(6), "SAT");
    EXPECT_EQ(SchedulePageModel::hourText(23), "23");
    weekly.OnSelectPaintValue(2);
    weekly.OnSelectPaintValue(-1); // a list without a selection keeps the value
    DvrSettings s;
    // Open loads the settings but must not reset the paint value, which each page holds for
    // itself.
    weekly.Open(s);
    monthly.Open(s);
    EXPECT_EQ(weekly.paintValue(), 2);
    EXPECT_EQ(monthly.paintValue(), 0);
}

} // namespace
