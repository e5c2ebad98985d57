#pragma once
// The weekly and monthly schedule pages without their windows (one design, two
// pages): the grid of days by hours with its header row and column, the paint
// value, the drags that paint, and the group Update sends.
//
// Grid row d + 1 is day d of the schedule (Sunday first for the week, day 1
// first for the month), grid column h + 1 is hour h; that cell shows byte
// d * 24 + h: 0 None (colour 0), 1 Record (red), 2 Event (blue). A byte of any
// other value gives its cell no colour when the page opens, and goes back
// unchanged unless its cell has been painted since.

#include "viewer/protocol/CommandCode.h"
#include "viewer/protocol/DvrSettings.h"
#include "viewer/protocol/Message.h"
#include "viewer/setup/core/GridCells.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace dvr::setup {

enum class ScheduleKind { Weekly, Monthly };

inline constexpr std::array<const char*, 3> kPaintValueTexts{"None", "Record", "Event"};

class SchedulePageModel {
public:
    static constexpr int kCols = 25; // header column, hours 0..23

    explicit SchedulePageModel(ScheduleKind kind) : m_kind(kind) {}

    ScheduleKind kind() const { return m_kind; }
    int days() const { return m_kind == ScheduleKind::Weekly ? 7 : 31; }
    int rows() const { return days() + 1; }
    // The setting the page sends.
    CommandCode settingCode() const
    {
        return m_kind == ScheduleKind::Weekly ? CFG_WEEK_SCHEDULE : CFG_MONTHLY_SCHEDULE;
    }

    // Header texts: the corner, row d + 1 ("SUN".."SAT" or "D1".."D31") and
    // column h + 1 ("0".."23").
    std::string cornerText() const;
    std::string dayText(int day) const;
    static std::string hourText(int hour);

    // The colour value a cell shows (0 for header cells and cells never coloured).
    uint32_t cellColor(int row, int col) const;

    // The paint value: 0 None, 1 Record, 2 Event. The page object keeps it
    // from one opening to the next.
    int paintValue() const { return m_paintValue; }
    void OnSelectPaintValue(int value);

    // Colours the day-and-hour cells from the schedule in the mirror.
    void Open(const DvrSettings& settings);
    void OnGridMouseDown(GridCell cell);
    // Paints the rectangle between the press and this cell with the paint
    // value. A press on a header cell paints nothing; a release on the header
    // row or column paints from row or column 1. The page hands in the
    // nearest edge cell for a release beyond the grid; a drag without a cell
    // at either end paints nothing. Returns whether cells were painted.
    bool OnGridMouseUp(GridCell cell);
    // Reads the cells back into the mirror (0, red, blue give 0, 1, 2; a cell
    // never coloured keeps its byte) and returns the page's one setting, the
    // whole schedule (the group end is not part of it).
    std::vector<Message> OnUpdate(DvrSettings& settings);

private:
    // A cell whose byte was none of 0, 1, 2 and that has not been painted.
    static constexpr uint32_t kNoColour = 0xFFFFFFFFu;

    std::span<uint8_t> field(DvrSettings& settings) const;
    std::span<const uint8_t> field(const DvrSettings& settings) const;
    uint32_t& cell(int day, int hour)
    {
        return m_cells[static_cast<std::size_t>(day * 24 + hour)];
    }

    ScheduleKind m_kind;
    int m_paintValue = 0;
    std::array<uint32_t, 31 * 24> m_cells{};
    GridCell m_dragStart;
};

} // namespace dvr::setup
