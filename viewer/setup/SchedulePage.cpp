/*
 * Shows a schedule as a coloured grid and turns mouse drags into edits of its model. The
 * constructor builds grid, paint list and legend for either kind of schedule; OnInitDialog then
 * loads the kept paint value and the host's settings. A press gives the model the first cell, a
 * release the last one, and the grid is repainted when the model asks for it by returning true.
 * The mouse handlers touch the model alone; OnUpdate lets it edit the host's settings and sends
 * the group it returns.
 */
#include "viewer/setup/SchedulePage.h"

#include "platform/ui/FlexGrid.h"
#include "viewer/setup/GridFrame.h"
#include "viewer/setup/SetupLists.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>

namespace dvr::setup {

namespace {

// Sizes in twips, 1440 to the inch: at 96 dpi 15 twips make a pixel, so 330 is 22 pixels.
constexpr int kHourTwips = 330;
constexpr int kWeekHeaderTwips = 950;
constexpr int kMonthHeaderTwips = 800;
constexpr int kWeekRowTwips = 620;

// The legend under the grid: what the red and blue cells stand for.
class ScheduleLegend : public QWidget {
public:
    explicit ScheduleLegend(QWidget* parent = nullptr) : QWidget(parent)
    {
        setFixedSize(220, 28);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        QFont font = painter.font();
        font.setBold(true);
        painter.setFont(font);
        const int square = 16;
        const int top = (height() - square) / 2;
        // An entry takes 110 pixels: the first square starts at 2 and its label spans 26 to 106,
        // the second starts at 112 and its label ends at 216, inside the fixed width of 220.
        int x = 2;
        for (const auto& [colour, text] : {std::pair{kCellRed, "RECORD"}, {kCellBlue, "EVENT"}}) {
            painter.setPen(QColor(64, 64, 64));
            painter.setBrush(ui::ColorFromColorref(colour));
            painter.drawRect(x, top, square, square);
            painter.setPen(palette().color(QPalette::WindowText));
            const QRect label(x + square + 8, 0, 80, height());
            painter.drawText(label, Qt::AlignLeft | Qt::AlignVCenter, QString::fromLatin1(text));
            x += 110;
        }
    }
};

} // namespace

SchedulePage::SchedulePage(ScheduleKind kind, SetupContext& context, QWidget* parent)
    : SetupPage(kind == ScheduleKind::Weekly ? kWeeklySchedulePage : kMonthlySchedulePage,
                context, parent),
      m_model(kind)
{
    const bool weekly = kind == ScheduleKind::Weekly;
    m_grid = new ui::FlexGrid;
    m_grid->setObjectName(QStringLiteral("Schedule"));
    if (!weekly) {
        // The month's 32 rows fit the page in a smaller type.
        QFont small = m_grid->font();
        small.setPixelSize(9);
        m_grid->setFont(small);
    }
    // Taken after the font is set, since the row heights and the corner width below are computed
    // from it.
    const QFontMetrics metrics(m_grid->font());
    m_grid->SetRows(m_model.rows());
    m_grid->SetCols(SchedulePageModel::kCols);
    m_grid->SetFixedRows(1);
    m_grid->SetFixedCols(1);
    m_grid->SetCellAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // The general height goes first; the header row, and in the weekly grid the day rows, then
    // replace it with their own.
    m_grid->SetRowHeight(-1, metrics.height() + (weekly ? 2 : 1));
    m_grid->SetRowHeight(0, metrics.height() + (weekly ? 6 : 4));
    m_grid->SetColWidth(-1, ui::FlexGrid::TwipsToPixels(kHourTwips));
    const QString corner = QString::fromStdString(m_model.cornerText());
    // The corner text can widen the header column: if it measures 90 pixels, the column gets at
    // least 102.
    m_grid->SetColWidth(0, std::max(ui::FlexGrid::TwipsToPixels(weekly ? kWeekHeaderTwips
                                                                       : kMonthHeaderTwips),
                                    metrics.horizontalAdvance(corner) + 12));
    m_grid->SetTextMatrix(0, 0, corner);
    // Column 0 holds the day names, so hour 0 sits in column 1 and hour 23 in column 24. The days
    // are shifted by one row in the same way.
    for (int hour = 0; hour < 24; ++hour)
        m_grid->SetTextMatrix(0, hour + 1, QString::fromStdString(SchedulePageModel::hourText(hour)));
    for (int day = 0; day < m_model.days(); ++day) {
        m_grid->SetTextMatrix(day + 1, 0, QString::fromStdString(m_model.dayText(day)));
        if (weekly)
            m_grid->SetRowHeight(day + 1, ui::FlexGrid::TwipsToPixels(kWeekRowTwips));
    }
    // The size hint is read once the rows and columns have their final sizes; later changes to
    // them would not resize the grid.
    m_grid->setFixedSize(m_grid->sizeHint());
    layout()->setContentsMargins(24, 14, 24, 12);
    Body()->addWidget(framed(m_grid, this), 0, Qt::AlignLeft | Qt::AlignTop);

    m_paintValue = MakeList(listTexts(kPaintValueTexts));
    m_paintValue->setObjectName(QStringLiteral("Paint Value"));
    m_paintValue->setAccessibleName(QStringLiteral("Paint Value"));
    m_paintValue->setParent(this);
    auto* legendRow = new QHBoxLayout;
    legendRow->addWidget(new ScheduleLegend(this));
    legendRow->addSpacing(24);
    legendRow->addWidget(m_paintValue);
    legendRow->addStretch(1);
    Body()->addSpacing(10);
    Body()->addLayout(legendRow);
    Body()->addStretch(1);

    // activated comes only from a user's choice, so the selection set in OnInitDialog does not
    // write the kept value back.
    connect(m_paintValue, &QComboBox::activated, this, &SchedulePage::OnSelectPaintValue);
    connect(m_grid, &ui::FlexGrid::MouseDown, this, [this] { OnGridMouseDown(); });
    connect(m_grid, &ui::FlexGrid::MouseUp, this,
            [this](int, int, int x, int y) { OnGridMouseUp(x, y); });
}

// Returns a reference into the SetupMemory, so opening reads and a choice writes the same slot.
// The two kinds have separate slots, and both outlive the page.
int& SchedulePage::KeptPaintValue() const
{
    return m_model.kind() == ScheduleKind::Weekly ? Memory().weeklyPaintValue
                                                  : Memory().monthlyPaintValue;
}

void SchedulePage::OnInitDialog()
{
    m_model.OnSelectPaintValue(KeptPaintValue());
    // The list shows what the model holds after taking the kept value, so the two agree.
    selectList(m_paintValue, m_model.paintValue());
    m_model.Open(Host().settings());
    PaintGrid();
}

void SchedulePage::OnSelectPaintValue(int value)
{
    m_model.OnSelectPaintValue(value);
    KeptPaintValue() = m_model.paintValue();
}

void SchedulePage::OnGridMouseDown()
{
    m_model.OnGridMouseDown({m_grid->GetMouseRow(), m_grid->GetMouseCol()});
}

void SchedulePage::OnGridMouseUp(int x, int y)
{
    // The mouse is captured from the press on: the release may lie outside.
    const QPoint end = m_grid->NearestCell({x, y});
    // The point has the column in x and the row in y, while the model takes row first.
    if (m_model.OnGridMouseUp({end.y(), end.x()}))
        PaintGrid();
}

void SchedulePage::OnUpdate()
{
    std::vector<Message> group;
    Host().editSettings([&](DvrSettings& s) { group = m_model.OnUpdate(s); });
    SendGroup(group);
}

void SchedulePage::PaintGrid()
{
    // Redraw is off during the loop, so the 7 x 24 = 168 cells of a week are not redrawn one by
    // one.
    m_grid->SetRedraw(false);
    for (int r = 1; r < m_model.rows(); ++r) {
        for (int k = 1; k < SchedulePageModel::kCols; ++k)
            m_grid->SetCellColor(r, k, m_model.cellColor(r, k));
    }
    m_grid->SetRedraw(true);
}

} // namespace dvr::setup
