/*
 * Shows the recorder's health reports in a small skinned window, driven by a timer that polls
 * ConnectionState. ShowOnReport makes the window visible and starts the timer; each tick looks at
 * the received flag and, if it is set, clears it, copies the report and repaints texts and cells.
 * OnCloseButton undoes this in a fixed order: mark closed, stop the timer and the poll, wait,
 * hide, tell the state. The received flag is the only sign of new data, so a tick without it
 * leaves the picture as it was.
 */
#include "viewer/setup/CHealth.h"

#include "platform/ui/CSkinButton.h"
#include "platform/ui/FlexGrid.h"
#include "platform/ui/SkinnedWindow.h"
#include "resources/ResourceIds.h"
#include "resources/SkinLayout.h"
#include "resources/SkinPictures.h"
#include "viewer/setup/core/HealthView.h"

#include <QLabel>

#include <thread>

namespace {

namespace ids = dvr::res::viewer;
namespace layout = dvr::skin::viewer;
using dvr::ui::SkinSet;

using dvr::ui::toQRect;
using dvr::ui::viewerPixmap;

QLabel* makeText(const dvr::skin::Rect& place, const QString& name, QWidget* parent)
{
    auto* label = new QLabel(parent);
    // Assistive tools read the text shown (a label's accessible name follows
    // its text); what it is goes into the description.
    label->setObjectName(name);
    label->setAccessibleDescription(name);
    label->setAlignment(Qt::AlignCenter);
    label->setGeometry(toQRect(place));
    // A label paints no background of its own by default; without this the black Window colour
    // would not show.
    label->setAutoFillBackground(true);
    QPalette palette = label->palette();
    palette.setColor(QPalette::Window, Qt::black);
    palette.setColor(QPalette::WindowText, Qt::white);
    label->setPalette(palette);
    QFont font(QStringLiteral("Arial"));
    // Sized in pixels, like the label's rectangle, so the text keeps its proportion to the skin.
    font.setPixelSize(12);
    label->setFont(font);
    return label;
}

} // namespace

CHealth::CHealth(dvr::ConnectionState& state, std::function<void()> stopHealthPoll, Timing timing,
                 QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      m_state(state),
      m_stopHealthPoll(std::move(stopHealthPoll)),
      m_timing(timing),
      m_timers([this](int id) { OnTimer(id); }, this)
{
    setObjectName(QStringLiteral("Health"));
    const QPixmap background = viewerPixmap(ids::HealthNormal);
    m_skin = new dvr::ui::SkinnedWindow(this, QStringLiteral("Health"), background,
                                        dvr::ui::skinPicture(SkinSet::Viewer, ids::HealthMask));
    m_skin->SwallowEnterAndEscape(true);
    // Above the other windows, the main window included.
    setWindowFlag(Qt::WindowStaysOnTopHint);

    const dvr::skin::ButtonPlace& close = layout::HealthClose;
    m_close = new CSkinButton(QString::fromLatin1(close.text), this);
    m_close->setAccessibleName(QString::fromLatin1(close.text));
    m_close->SetBitmaps(background, viewerPixmap(ids::HealthPressed), viewerPixmap(ids::HealthLit));
    m_close->SetPlacement(close.rect.x, close.rect.y, close.rect.width, close.rect.height);
    connect(m_close, &CSkinButton::clicked, this, &CHealth::OnCloseButton);

    m_version = makeText(layout::HealthVersionText, QStringLiteral("Version"), this);
    m_connections =
        makeText(layout::HealthConnectionsText, QStringLiteral("Network Connections"), this);

    // Cells of 30 x 30 pixels, placed in pixels: the same at any scale.
    for (int r = 0; r < dvr::setup::kHealthRows; ++r) {
        auto* grid = new dvr::ui::FlexGrid(this);
        grid->setObjectName(QStringLiteral("HealthRow%1").arg(r + 1));
        grid->SetRows(1);
        grid->SetCols(16);
        grid->SetFixedRows(0);
        grid->SetFixedCols(0);
        grid->SetRowHeight(0, layout::HealthCell);
        for (int c = 0; c < 16; ++c)
            grid->SetColWidth(c, layout::HealthCell);
        grid->SetBaseColor(Qt::white);
        // Wide enough for the 16 cells without a gap: with cells of 30 pixels the grid is 480 x
        // 30.
        grid->setGeometry(layout::HealthRowLeft, layout::HealthRowTops[static_cast<std::size_t>(r)],
                          16 * layout::HealthCell, layout::HealthCell);
        // Mouse presses on the cells go through to the window, so it can be dragged there too.
        grid->setAttribute(Qt::WA_TransparentForMouseEvents);
        // m_rows has 5 places, so kHealthRows must not grow beyond that without it.
        m_rows[static_cast<std::size_t>(r)] = grid;
    }
    // Every cell white, the texts empty, until the first report is painted.
    Paint(HealthReport{});
    m_version->clear();
    m_connections->clear();
    hide();
}

CHealth::~CHealth() = default;

void CHealth::ShowOnReport()
{
    show();
    raise();
    // Nothing is painted here: the window shows its last contents until a timer tick finds the
    // received flag set.
    StartRefresh();
}

void CHealth::StartRefresh()
{
    m_timers.SetTimer(kHealthRefreshTimerId, m_timing.refresh);
}

void CHealth::StopRefresh()
{
    m_timers.KillTimer(kHealthRefreshTimerId);
}

bool CHealth::Refreshing() const
{
    return m_timers.IsActive(kHealthRefreshTimerId);
}

void CHealth::OnTimer(int id)
{
    if (id != kHealthRefreshTimerId || !m_state.healthReceived())
        return;
    // Cleared before the copy: a report arriving meanwhile is painted next time.
    m_state.clearHealthReceived();
    // Texts and cells are all drawn from this one copy, so they belong to the same report even if
    // the receiver stores another meanwhile.
    const HealthReport report = m_state.health();
    m_version->setText(QString::fromLatin1(dvr::setup::healthVersionText(report).c_str()));
    m_connections->setText(
        QString::fromLatin1(dvr::setup::healthConnectionsText(report).c_str()));
    Paint(report);
}

void CHealth::Paint(const HealthReport& report)
{
    const auto colors = dvr::setup::healthCellColors(report);
    for (int r = 0; r < dvr::setup::kHealthRows; ++r) {
        dvr::ui::FlexGrid* grid = m_rows[static_cast<std::size_t>(r)];
        // Drawing is held back while the row's 16 cells change, then the row is refreshed once.
        grid->SetRedraw(false);
        for (int c = 0; c < 16; ++c)
            grid->SetCellColor(0, c, colors[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)]);
        grid->SetRedraw(true);
        grid->Refresh();
    }
}

void CHealth::OnCloseButton()
{
    // A report already asked for must not bring the window back.
    m_state.setHealthClosed(true);
    StopRefresh();
    // The callback may be empty, and calling an empty std::function throws.
    if (m_stopHealthPoll)
        m_stopHealthPoll();
    // Blocks the UI thread, by default for 500 ms: the window stays on screen and no timer or
    // mouse event is handled until it is hidden.
    std::this_thread::sleep_for(m_timing.hidePause);
    hide();
    m_state.healthWindowClosed();
}
