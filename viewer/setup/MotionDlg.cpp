/*
 * Lets the user mark motion cells by dragging over a grid, with a MotionPageModel holding the
 * cells. A press gives the model the first corner, the release gives it the last one, and
 * PaintGrid then redraws from the model. The grid itself keeps no state that is read back, so
 * OnUpdate has nothing to collect from it.
 */
#include "viewer/setup/MotionDlg.h"

#include "platform/ui/FlexGrid.h"
#include "viewer/setup/GridFrame.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace dvr::setup {

namespace {

// A twip is 1/1440 inch, so at 96 dpi a cell measures about 26.7 pixels.
constexpr int kCellTwips = 400;

} // namespace

MotionDlg::MotionDlg(SetupContext& context, QWidget* parent)
    : SetupPage(kMotionAreaPage, context, parent)
{
    m_channel = AddRow("Select CH", MakeList({}));

    m_grid = new ui::FlexGrid;
    m_grid->setObjectName(QStringLiteral("Area Set"));
    m_grid->SetRows(MotionPageModel::kRows);
    m_grid->SetCols(MotionPageModel::kCols);
    m_grid->SetRowHeight(-1, ui::FlexGrid::TwipsToPixels(kCellTwips));
    m_grid->SetColWidth(-1, ui::FlexGrid::TwipsToPixels(kCellTwips));
    // Must come before framed(): GridFrame takes its own fixed size from the grid's size once, in
    // its constructor.
    m_grid->setFixedSize(m_grid->sizeHint());

    auto* area = new QGroupBox(QStringLiteral("Area Set"), this);
    auto* areaLayout = new QHBoxLayout(area);
    areaLayout->setContentsMargins(16, 12, 16, 16);
    areaLayout->addWidget(framed(m_grid, area));
    Body()->addSpacing(12);
    Body()->addWidget(area, 0, Qt::AlignLeft);
    Body()->addStretch(1);

    connect(m_channel, &QComboBox::activated, this, &MotionDlg::OnSelectChannel);
    connect(m_grid, &ui::FlexGrid::MouseDown, this, [this] { OnGridMouseDown(); });
    connect(m_grid, &ui::FlexGrid::MouseUp, this,
            [this](int, int, int x, int y) { OnGridMouseUp(x, y); });
}

void MotionDlg::OnInitDialog()
{
    FillChannelList(m_channel, "CH %1");
    m_model.Open(Host().settings(), OpeningChannel());
    m_channel->setCurrentIndex(m_model.channel());
    PaintGrid();
}

void MotionDlg::OnGridMouseDown()
{
    m_model.OnGridMouseDown({m_grid->GetMouseRow(), m_grid->GetMouseCol()});
}

void MotionDlg::OnGridMouseUp(int x, int y)
{
    // The mouse is captured from the press on: the release may lie outside.
    const QPoint end = m_grid->NearestCell({x, y});
    // The point holds the column in x and the row in y, while the model takes row first: a release
    // at point (3, 7) is passed as {7, 3}.
    if (m_model.OnGridMouseUp({end.y(), end.x()}))
        PaintGrid();
}

void MotionDlg::OnSelectChannel(int channel)
{
    Host().editSettings([&](DvrSettings& s) { m_model.OnSelectChannel(s, channel); });
    RememberChannel(m_model.channel());
    m_channel->setCurrentIndex(m_model.channel());
    PaintGrid();
}

void MotionDlg::OnUpdate()
{
    std::vector<Message> group;
    Host().editSettings([&](DvrSettings& s) { group = m_model.OnUpdate(s); });
    SendGroup(group);
}

void MotionDlg::PaintGrid()
{
    // Without this the grid could redraw for each of the 110 cells.
    m_grid->SetRedraw(false);
    for (int r = 0; r < MotionPageModel::kRows; ++r) {
        for (int k = 0; k < MotionPageModel::kCols; ++k)
            m_grid->SetCellColor(r, k, m_model.cellColor(r, k));
    }
    m_grid->SetRedraw(true);
}

} // namespace dvr::setup
