#pragma once
// "Weekly Schedule" (ScheduleDlg) and "Monthly Schedule" (Schedule2): one
// design on two pages. A grid of days by hours under a header row and column;
// a drag paints its rectangle with the paint value chosen in the list ("None"
// white, "Record" red, "Event" blue). The grid shows SchedulePageModel's
// cells; the paint value of each page is kept from one opening to the next.
//
// UI thread only.

#include "viewer/setup/SetupPage.h"
#include "viewer/setup/core/SchedulePageModel.h"

class QComboBox;

namespace dvr::ui {
class FlexGrid;
}

namespace dvr::setup {

class SchedulePage : public SetupPage {
    Q_OBJECT

public:
    void OnInitDialog() override;
    void OnUpdate() override;

    void OnSelectPaintValue(int value);
    void OnGridMouseDown();
    // A release at (x, y) beyond the cells ends the drag on the nearest edge
    // cell (a header cell counts as the first day or hour).
    void OnGridMouseUp(int x, int y);

    ui::FlexGrid* Grid() const { return m_grid; }
    QComboBox* PaintValueList() const { return m_paintValue; }
    const SchedulePageModel& Model() const { return m_model; }

protected:
    SchedulePage(ScheduleKind kind, SetupContext& context, QWidget* parent);

private:
    int& KeptPaintValue() const;
    void PaintGrid();

    SchedulePageModel m_model;
    ui::FlexGrid* m_grid = nullptr;
    QComboBox* m_paintValue = nullptr;
};

class ScheduleDlg final : public SchedulePage {
    Q_OBJECT

public:
    explicit ScheduleDlg(SetupContext& context, QWidget* parent = nullptr)
        : SchedulePage(ScheduleKind::Weekly, context, parent)
    {
    }
};

class Schedule2 final : public SchedulePage {
    Q_OBJECT

public:
    explicit Schedule2(SetupContext& context, QWidget* parent = nullptr)
        : SchedulePage(ScheduleKind::Monthly, context, parent)
    {
    }
};

} // namespace dvr::setup
