/*
 * Edits a weekly or monthly schedule as a grid of coloured cells, with the kind choosing the row
 * count, the mirror field and the command. Opening turns the schedule bytes into colours, a press
 * and a release paint a rectangle, and an update turns the colours back into bytes. Grid
 * coordinates include the header row and column, while the stored cells do not, so each access
 * shifts by one.
 */
#include "viewer/setup/core/SchedulePageModel.h"

#include "viewer/protocol/ClientCommands.h"

namespace dvr::setup {

namespace {

constexpr std::array<const char*, 7> kWeekDays{"SUN", "MON", "TUE", "WED", "THU", "FRI", "SAT"};
// Indexed by both the schedule byte and the paint value, so the order must agree with the switch
// in OnUpdate.
constexpr std::array<uint32_t, 3> kPaintColours{kCellNone, kCellRed, kCellBlue};

} // namespace

std::string SchedulePageModel::cornerText() const
{
    return m_kind == ScheduleKind::Weekly ? "Week/Time" : "Day/Time";
}

std::string SchedulePageModel::dayText(int day) const
{
    if (day < 0 || day >= days())
        return {};
    if (m_kind == ScheduleKind::Weekly)
        return kWeekDays[static_cast<std::size_t>(day)];
    return "D" + std::to_string(day + 1);
}

std::string SchedulePageModel::hourText(int hour)
{
    return std::to_string(hour);
}

uint32_t SchedulePageModel::cellColor(int row, int col) const
{
    if (row < 1 || row >= rows() || col < 1 || col >= kCols)
        return kCellNone;
    // Row 2, column 4 is day 1, hour 3, and reads cell 1 * 24 + 3 = 27.
    const uint32_t colour = m_cells[static_cast<std::size_t>((row - 1) * 24 + (col - 1))];
    return colour == kNoColour ? kCellNone : colour;
}

void SchedulePageModel::OnSelectPaintValue(int value)
{
    // A value outside the table is ignored, which keeps m_paintValue a valid index for
    // OnGridMouseUp.
    if (value >= 0 && value < static_cast<int>(kPaintColours.size()))
        m_paintValue = value;
}

void SchedulePageModel::Open(const DvrSettings& settings)
{
    m_dragStart = {};
    m_cells.fill(kCellNone);
    const auto bytes = field(settings);
    // An unknown byte gets its own marker instead of kCellNone, so that OnUpdate can tell it from
    // a real 0 and leave it unchanged.
    for (std::size_t i = 0; i < bytes.size(); ++i)
        m_cells[i] = bytes[i] < kPaintColours.size() ? kPaintColours[bytes[i]] : kNoColour;
}

void SchedulePageModel::OnGridMouseDown(GridCell cell)
{
    m_dragStart = cell;
}

bool SchedulePageModel::OnGridMouseUp(GridCell cell)
{
    if (!insideGrid(m_dragStart, rows(), kCols) || !insideGrid(cell, rows(), kCols))
        return false;
    if (m_dragStart.row == 0 || m_dragStart.col == 0)
        return false; // the press was on a header
    CellRange range = orderedRange(m_dragStart, cell);
    // A drag from row 3 up to header row 0 paints rows 1 to 3; without the clamp, r - 1 would
    // become -1.
    range.firstRow = std::max(range.firstRow, 1);
    range.firstCol = std::max(range.firstCol, 1);
    // Painting with None also replaces the kNoColour marker, so the cell's byte then becomes 0.
    const uint32_t colour = kPaintColours[static_cast<std::size_t>(m_paintValue)];
    for (int r = range.firstRow; r <= range.lastRow; ++r) {
        for (int k = range.firstCol; k <= range.lastCol; ++k)
            this->cell(r - 1, k - 1) = colour;
    }
    return true;
}

std::vector<Message> SchedulePageModel::OnUpdate(DvrSettings& settings)
{
    const auto bytes = field(settings);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        switch (m_cells[i]) {
        case kCellNone: bytes[i] = 0; break;
        case kCellRed: bytes[i] = 1; break;
        case kCellBlue: bytes[i] = 2; break;
        default: break; // never coloured: the byte stays as reported
        }
    }
    return {settingCommand(settings, settingCode())};
}

std::span<uint8_t> SchedulePageModel::field(DvrSettings& settings) const
{
    auto& schedule = settings.schedule;
    if (m_kind == ScheduleKind::Weekly)
        return {schedule.week.front().data(), sizeof schedule.week};
    // The span starts at the first day's first hour and runs through all days as one block, which
    // lets callers use a single index for day and hour.
    return {schedule.month.front().data(), sizeof schedule.month};
}

std::span<const uint8_t> SchedulePageModel::field(const DvrSettings& settings) const
{
    const auto& schedule = settings.schedule;
    if (m_kind == ScheduleKind::Weekly)
        return {schedule.week.front().data(), sizeof schedule.week};
    return {schedule.month.front().data(), sizeof schedule.month};
}

} // namespace dvr::setup
