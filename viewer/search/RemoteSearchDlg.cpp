// The remote search window: building it (skin, buttons, calendar, grids,
// texts, panes) and its own drawing. The handlers are in
// RemoteSearchDlg_Handlers.cpp, the session's reports in
// RemoteSearchDlg_Listener.cpp.

#include "viewer/search/RemoteSearchDlg.h"

#include "media/widgets/CChildWindow.h"
#include "platform/ui/CSkinButton.h"
#include "platform/ui/FlexGrid.h"
#include "platform/ui/SkinCheckBox.h"
#include "platform/ui/SkinnedWindow.h"
#include "resources/ResourceIds.h"
#include "resources/SkinLayout.h"
#include "resources/SkinPictures.h"
#include "viewer/search/RemoteSearchHost.h"
#include "viewer/search/core/SearchWindowIds.h"

#include <QCalendarWidget>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QProgressBar>
#include <QScrollArea>
#include <QScrollBar>
#include <QTableView>

namespace {

using dvr::ui::SkinSet;
namespace ids = dvr::res::viewer;
namespace layout = dvr::skin::viewer;
namespace search = dvr::search;

constexpr const char* kCaption = "Remote Search";

using dvr::ui::toQRect;
using dvr::ui::viewerPixmap;

// Hour map: a header column for "CH %02d", 24 hour columns, a header row and
// 16 channel rows; the rows scroll inside the hour map's place.
constexpr int kHeaderColumnWidth = 36;
constexpr int kHourColumnWidth = 21;
constexpr int kHourRowHeight = 11;
// Minute bar labels "10" to "50": 12 x 14 pixels, centred under their minute.
constexpr int kMinuteLabelWidth = 12;
constexpr int kMinuteLabelHeight = 14;
constexpr int kMinuteLabelY = 642;

QString textStyle()
{
    return QStringLiteral("QLabel { color: white; background: black; font-family: Arial; "
                          "font-size: 11px; }");
}

} // namespace

// The build steps depend on each other: the buttons use the pictures LoadSkin() stores, the
// session gets the sinks CreatePanes() fills, and the model's date comes from the calendar made in
// CreateControls().
RemoteSearchDlg::RemoteSearchDlg(dvr::RemoteSearchHost& host, QWidget* parent,
                                 dvr::SearchTiming timing)
    : QDialog(parent), m_host(host), m_timers([this](int id) { OnTimer(id); }, this)
{
    setObjectName(QStringLiteral("RemoteSearchDlg"));
    LoadSkin();
    PlaceSkinButtons();
    CreateControls();
    CreateGrids();
    CreatePanes();

    dvr::RemoteSearchSetup setup;
    // The session receives the addresses of the array elements, which stay valid because m_sinks
    // is a member declared before m_session and so outlives it. Channel 1 goes to index 0, channel
    // 16 to index 15.
    for (int c = 1; c <= 16; ++c)
        setup.sinks[static_cast<std::size_t>(c - 1)] = &m_sinks[static_cast<std::size_t>(c - 1)];
    setup.listener = this;
    setup.eventLog = &m_host.searchEventLog();
    setup.timing = timing;
    m_session = std::make_unique<dvr::RemoteSearchSession>(setup);

    // The calendar's selection (today) is searched once the channels are open.
    const QDate today = m_calendar->selectedDate();
    // Login() passes the model's date to the session, so without this the first search would not
    // follow the day the calendar marks.
    m_model.setDate({today.year(), today.month(), today.day()});
}

// The panes are child widgets, which the QWidget base destructor deletes after this body and after
// the members are gone. The explicit reset keeps the session's end first even if the order of the
// members changes.
RemoteSearchDlg::~RemoteSearchDlg()
{
    // The session's threads end before the panes they draw into.
    m_session.reset();
}

void RemoteSearchDlg::LoadSkin()
{
    m_skinNormal = viewerPixmap(ids::SearchNormal);
    m_skinPressed = viewerPixmap(ids::SearchPressed);
    m_skinLit = viewerPixmap(ids::SearchLit);
    m_skin = new dvr::ui::SkinnedWindow(this, QString::fromLatin1(kCaption), m_skinNormal,
                                        dvr::ui::skinPicture(SkinSet::Viewer, ids::SkinMask));
    // By default a QDialog rejects itself on Escape, which would hide the window without
    // OnCloseButton() handing the recorder back.
    m_skin->SwallowEnterAndEscape(true);
    // A caption-less window above the others, shown modeless.
    setWindowFlag(Qt::WindowStaysOnTopHint);
    setModal(false);
}

void RemoteSearchDlg::PlaceSkinButtons()
{
    // Each button is stored under its control id, through which Button() finds it later. The
    // connections below need PLAY, STOP, PAUSE and POWER in this table: Button() gives null for an
    // id that is not there, and connect() on a null sender merely warns and connects nothing.
    for (const dvr::skin::ButtonPlace& place : layout::SearchButtons) {
        auto* button = new CSkinButton(QString::fromLatin1(place.text), this);
        button->SetBitmaps(m_skinNormal, m_skinPressed, m_skinLit);
        button->SetPlacement(place.rect.x, place.rect.y, place.rect.width, place.rect.height);
        m_buttons[place.controlId] = button;
    }
    // CLOSE: hidden, the same as POWER.
    auto* close = new CSkinButton(QStringLiteral("CLOSE"), this);
    close->hide();
    m_buttons[search::kClose] = close;

    connect(Button(search::kPlay), &CSkinButton::clicked, this, &RemoteSearchDlg::OnPlay);
    connect(Button(search::kStop), &CSkinButton::clicked, this, &RemoteSearchDlg::OnStop);
    connect(Button(search::kPause), &CSkinButton::clicked, this, &RemoteSearchDlg::OnPause);
    connect(Button(search::kPower), &CSkinButton::clicked, this, &RemoteSearchDlg::OnCloseButton);
    connect(close, &CSkinButton::clicked, this, &RemoteSearchDlg::OnCloseButton);
}

// Makes one centred label and registers it under its id for Text(). ShowTexts() and the download
// display use what Text() returns directly, so the ids they ask for must be created before a
// handler runs. A repeated id would replace the map entry while the earlier label stayed on the
// window.
QLabel* RemoteSearchDlg::AddText(int id, int x, int y, int width, int height, const QString& text)
{
    auto* label = new QLabel(text, this);
    label->setObjectName(QStringLiteral("text%1").arg(id));
    label->setAlignment(Qt::AlignCenter);
    label->setStyleSheet(textStyle());
    label->setGeometry(x, y, width, height);
    m_texts[id] = label;
    return label;
}

void RemoteSearchDlg::CreateControls()
{
    m_downloadBox = new dvr::ui::SkinCheckBox(QStringLiteral("DOWNLOAD"), this);
    const QPixmap face = viewerPixmap(ids::DownloadNormal);
    m_downloadBox->SetBitmaps(face, viewerPixmap(ids::DownloadPressed), face, face, face,
                              dvr::ui::skinPicture(SkinSet::Viewer, ids::DownloadMask));
    m_downloadBox->setGeometry(toQRect(layout::SearchDownloadBox));
    connect(m_downloadBox, &dvr::ui::SkinCheckBox::clicked, this, &RemoteSearchDlg::OnDownload);

    m_calendar = new QCalendarWidget(this);
    m_calendar->setObjectName(QStringLiteral("calendar%1").arg(search::kCalendar));
    m_calendar->setGeometry(toQRect(layout::SearchCalendar));
    m_calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    m_calendar->setHorizontalHeaderFormat(QCalendarWidget::SingleLetterDayNames);
    // The smaller font suits the Chinese day names.
    QFont calendarFont(QStringLiteral("Arial"));
    calendarFont.setPixelSize(QLocale::system().language() == QLocale::Chinese ? 11 : 13);
    m_calendar->setFont(calendarFont);
    // The seven day columns share the calendar's width, however wide the
    // font would make them.
    if (auto* days = m_calendar->findChild<QTableView*>()) {
        days->horizontalHeader()->setMinimumSectionSize(1);
        days->verticalHeader()->setMinimumSectionSize(1);
    }
    // clicked() also comes when the day already selected is clicked again, so the user can repeat
    // its search; selectionChanged() would stay silent then.
    connect(m_calendar, &QCalendarWidget::clicked, this, &RemoteSearchDlg::OnSelectDate);

    AddText(search::kSelectionText, 835, 35, 152, 14);
    AddText(search::kStartText, 835, 60, 152, 14);
    AddText(search::kEndText, 835, 80, 152, 14);
    AddText(search::kCurrentTimeText, 835, 100, 152, 14)->hide();
    AddText(search::kChannelHourText, 78, 650, 90, 14);

    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("progress%1").arg(search::kProgress));
    m_progress->setGeometry(835, 125, 152, 14);
    m_progress->setTextVisible(false);
    m_progress->setStyleSheet(QStringLiteral(
        "QProgressBar { background: black; border: 1px solid #606060; }"
        " QProgressBar::chunk { background: #3090e0; }"));
    m_progress->hide();
}

void RemoteSearchDlg::CreateGrids()
{
    m_minuteBar = new dvr::ui::FlexGrid(this);
    m_minuteBar->setObjectName(QStringLiteral("grid%1").arg(search::kMinuteBar));
    m_minuteBar->SetBaseColor(Qt::black);
    m_minuteBar->SetGridLineColor(QColor(64, 64, 64));
    m_minuteBar->SetRows(1);
    m_minuteBar->SetCols(search::kMinutes);
    m_minuteBar->SetRowHeight(-1, layout::SearchMinuteBar.height);
    // The bar's width shared out among the 60 cells (9 or 10 pixels each).
    const int barWidth = layout::SearchMinuteBar.width;
    // Each width is the difference of two rounded-down cell edges, so the rounding does not add up
    // and the 60 cells fill the bar exactly. With a width of 580, for example, the edges are 0, 9,
    // 19, 29 and the first cells get 9, 10 and 10 pixels.
    for (int minute = 0; minute < search::kMinutes; ++minute)
        m_minuteBar->SetColWidth(minute, (minute + 1) * barWidth / search::kMinutes -
                                             minute * barWidth / search::kMinutes);
    m_minuteBar->setGeometry(toQRect(layout::SearchMinuteBar));
    for (int k = 0; k < 5; ++k) {
        auto* label = new QLabel(QString::number(10 * (k + 1)), this);
        label->setObjectName(QStringLiteral("text%1").arg(search::kFirstMinuteLabel + k));
        label->setStyleSheet(textStyle());
        label->setAlignment(Qt::AlignCenter);
        // The cell's column number is its minute, so label k belongs to column 10 * (k + 1).
        // CellRect() counts from the grid's own corner, hence the added x of the bar. The column
        // widths must already be set, or the labels would miss their cells.
        const int centre = layout::SearchMinuteBar.x +
                           m_minuteBar->CellRect(0, 10 * (k + 1)).center().x();
        label->setGeometry(centre - kMinuteLabelWidth / 2, kMinuteLabelY, kMinuteLabelWidth,
                           kMinuteLabelHeight);
    }
    connect(m_minuteBar, &dvr::ui::FlexGrid::MouseDown, this,
            &RemoteSearchDlg::OnMinuteBarMouseDown);
    connect(m_minuteBar, &dvr::ui::FlexGrid::MouseUp, this, &RemoteSearchDlg::OnMinuteBarMouseUp);
    connect(m_minuteBar, &dvr::ui::FlexGrid::DblClick, this,
            &RemoteSearchDlg::OnMinuteBarDblClick);
    connect(m_minuteBar, &dvr::ui::FlexGrid::KeyDown, this,
            [this](int, int shift) { OnGridKeyDown(shift); });

    using Model = dvr::search::RemoteSearchModel;
    m_hourMapArea = new QScrollArea(this);
    m_hourMapArea->setGeometry(toQRect(layout::SearchHourMap));
    m_hourMapArea->setFrameShape(QFrame::NoFrame);
    m_hourMapArea->setStyleSheet(QStringLiteral("QScrollArea { background: black; }"));
    m_hourMapArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_hourMapArea->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Created without a parent because setWidget() below hands it to the scroll area, which then
    // owns and deletes it.
    m_hourMap = new dvr::ui::FlexGrid;
    m_hourMap->setObjectName(QStringLiteral("grid%1").arg(search::kHourMap));
    m_hourMap->SetBaseColor(Qt::black);
    m_hourMap->SetGridLineColor(QColor(64, 64, 64));
    m_hourMap->SetRows(Model::kHourMapRows);
    m_hourMap->SetCols(Model::kHourMapCols);
    m_hourMap->SetFixedRows(1);
    m_hourMap->SetFixedCols(1);
    m_hourMap->SetRowHeight(-1, kHourRowHeight);
    m_hourMap->SetColWidth(-1, kHourColumnWidth);
    // Column -1 above addresses all columns at once, so the wider header column has to be set
    // after it.
    m_hourMap->SetColWidth(0, kHeaderColumnWidth);
    m_hourMap->SetCellAlignment(Qt::AlignCenter);
    QFont gridFont(QStringLiteral("Arial"));
    gridFont.setPixelSize(8);
    m_hourMap->setFont(gridFont);
    // Row 0 and column 0 are the headers, so channel c sits in row c and hour h in column h + 1:
    // hour 13 of channel 4 is cell (4, 14).
    for (int c = 1; c <= 16; ++c)
        m_hourMap->SetTextMatrix(c, 0, QString::asprintf("CH %02d", c));
    for (int h = 0; h < 24; ++h)
        m_hourMap->SetTextMatrix(0, h + 1, QString::asprintf("%02d", h));
    // A scroll area leaves its widget's size alone by default, so the map is given its full size:
    // 36 + 24 x 21 = 540 pixels wide and, with 17 rows, 17 x 11 = 187 high.
    m_hourMap->resize(kHeaderColumnWidth + 24 * kHourColumnWidth,
                      Model::kHourMapRows * kHourRowHeight);
    m_hourMapArea->setWidget(m_hourMap);
    connect(m_hourMap, &dvr::ui::FlexGrid::MouseDown, this, &RemoteSearchDlg::OnHourMapMouseDown);
    connect(m_hourMap, &dvr::ui::FlexGrid::KeyDown, this,
            [this](int, int shift) { OnGridKeyDown(shift); });
}

void RemoteSearchDlg::CreatePanes()
{
    for (int c = 1; c <= 16; ++c) {
        auto* pane = new CChildWindow(CChildWindow::kViewerSurfaceWidth,
                                      CChildWindow::kViewerSurfaceHeight, ChildWindowMode::Viewer,
                                      this);
        pane->setObjectName(QStringLiteral("video%1").arg(search::kFirstPane + c - 1));
        pane->setAccessibleName(QStringLiteral("Video %1").arg(c));
        // Panes count from 0 while channels count from 1, so the click handlers add 1 to the index
        // a pane reports.
        pane->SetChannelIndex(c - 1);
        // The panes all start stacked on the same place; PlaceSelectedPane() later lifts the
        // selected one above the rest. The screen rectangle is refreshed after the geometry, as it
        // follows from it.
        pane->setGeometry(toQRect(layout::SearchSmallPane));
        pane->UpdateScreenRect();
        pane->show();
        connect(pane, &CChildWindow::childClicked, this, &RemoteSearchDlg::OnPaneClicked);
        connect(pane, &CChildWindow::childDblClicked, this, &RemoteSearchDlg::OnPaneDblClicked);
        m_panes[static_cast<std::size_t>(c - 1)] = pane;
        m_sinks[static_cast<std::size_t>(c - 1)] = VideoWindowSink(pane);
    }
    ShowNoSignalPanes();
}

CSkinButton* RemoteSearchDlg::Button(int controlId) const
{
    const auto found = m_buttons.find(controlId);
    return found == m_buttons.end() ? nullptr : found->second;
}

QLabel* RemoteSearchDlg::Text(int controlId) const
{
    const auto found = m_texts.find(controlId);
    return found == m_texts.end() ? nullptr : found->second;
}

CChildWindow* RemoteSearchDlg::Pane(int channel) const
{
    return channel >= 1 && channel <= 16 ? m_panes[static_cast<std::size_t>(channel - 1)] : nullptr;
}

// Places the selected pane again at each paint, since OnPaneClicked() changes the selected channel
// in the model without moving a pane. This does not cause endless repaints, because
// PlaceSelectedPane() touches the widgets just when position, visibility or stacking differ.
void RemoteSearchDlg::paintEvent(QPaintEvent*)
{
    if (!isMinimized())
        PlaceSelectedPane();
    // The title: the entry name and the selected channel, white on black.
    QPainter painter(this);
    const QRect title = toQRect(layout::SearchTitle);
    painter.fillRect(title, Qt::black);
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(16);
    font.setStyleStrategy(QFont::PreferAntialias);
    painter.setFont(font);
    painter.setPen(Qt::white);
    // Drawn here and not in a label, so a changed title needs an update() of this rectangle, as
    // ShowTexts() requests.
    painter.drawText(title, Qt::AlignCenter, Title());
}

// Child widgets get no move event when their window moves, so their screen rectangles are
// refreshed from here. The null test covers a move that arrives before CreatePanes() has filled
// the array.
void RemoteSearchDlg::moveEvent(QMoveEvent* event)
{
    QDialog::moveEvent(event);
    for (CChildWindow* pane : m_panes)
        if (pane)
            pane->UpdateScreenRect();
}
