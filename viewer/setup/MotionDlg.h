#pragma once
// "Motion Area": per channel, the 10 x 11 cells of the picture in which the
// recorder watches for motion. A drag on the grid flips every cell of its
// rectangle (red: watched). The grid shows MotionPageModel's cells.
//
// UI thread only.

#include "viewer/setup/SetupPage.h"
#include "viewer/setup/core/MotionPageModel.h"

class QComboBox;

namespace dvr::ui {
class FlexGrid;
}

namespace dvr::setup {

class MotionDlg : public SetupPage {
    Q_OBJECT

public:
    explicit MotionDlg(SetupContext& context, QWidget* parent = nullptr);

    void OnInitDialog() override;
    void OnUpdate() override;

    void OnSelectChannel(int channel);
    // The grid's MouseDown and MouseUp events; a release at (x, y) beyond
    // the cells ends the drag on the nearest edge cell.
    void OnGridMouseDown();
    void OnGridMouseUp(int x, int y);

    ui::FlexGrid* Grid() const { return m_grid; }
    const MotionPageModel& Model() const { return m_model; }

private:
    // The model's cells into the grid.
    void PaintGrid();

    MotionPageModel m_model;
    QComboBox* m_channel = nullptr;
    ui::FlexGrid* m_grid = nullptr;
};

} // namespace dvr::setup
