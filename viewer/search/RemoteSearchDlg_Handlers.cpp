// The remote search window's handlers: login, the buttons, the calendar,
// the grids, the panes, the download display and the timers.

#include "viewer/search/RemoteSearchDlg.h"

#include "media/widgets/CChildWindow.h"
#include "platform/ui/CSkinButton.h"
#include "platform/ui/FlexGrid.h"
#include "platform/ui/MessageBoxes.h"
#include "platform/ui/SkinCheckBox.h"
#include "resources/SkinLayout.h"
#include "viewer/connection/ConnectionTexts.h"
#include "viewer/connection/EventLog.h"
#include "viewer/search/RemoteSearchHost.h"
#include "viewer/search/core/DownloadNames.h"
#include "viewer/search/core/SearchTexts.h"
#include "viewer/search/core/SearchWindowIds.h"

#include <QDate>
#include <QLabel>
#include <QProgressBar>
#include <QTimer>

namespace {

namespace layout = dvr::skin::viewer;
namespace search = dvr::search;

// The shown pane: small (377 x 259) or large (766 x 574).
constexpr QRect kSmallPane(231, 176, 377, 259);
constexpr QRect kLargePane(17, 17, 766, 574);

QString fromText(const std::string& text)
{
    return QString::fromStdString(text);
}

} // namespace

// --- login and closing ---

void RemoteSearchDlg::Login()
{
    show();
    raise();
    CheckEventLog();
    // A hand-back from an earlier close may still be waiting. Its timer can still fire after this,
    // but the lambda in OnTimer() then finds the flag cleared and leaves the recorder with this
    // window.
    m_handingBack = false;
    // Started means the login is under way; its outcome arrives later through the listener calls.
    // The other results are reported at once and go through the normal close path, so the main
    // window gets the recorder back.
    const dvr::SearchLoginResult result = m_session->Login(m_host.searchLogin(), m_model.date());
    if (result == dvr::SearchLoginResult::Started)
        return;
    dvr::ui::ShowMessage(QString::fromLatin1(result == dvr::SearchLoginResult::SocketCreateFail
                                                 ? dvr::text::kSocketCreateFail
                                                 : dvr::text::kConnectFail),
                         this);
    OnCloseButton();
}

void RemoteSearchDlg::CheckEventLog()
{
    if (m_logChecked)
        return;
    // Set before the test, so the message appears at most once in the window's life, however often
    // Login() runs.
    m_logChecked = true;
    if (!m_host.searchEventLog().canAppend())
        dvr::ui::ShowMessage(QString::fromLatin1(search::kCantOpenLogFile), this);
}

void RemoteSearchDlg::OnCloseButton()
{
    if (m_downloadBox->isChecked())
        EndDownloadDisplay();
    // The session decides how the closing ends: either the recorder can go back at once, or the
    // hand-back waits for cleanupDelay and then handBackPause, both run through OnTimer().
    if (m_session->Close() == dvr::SearchClose::HandBackNow) {
        HandBack();
        return;
    }
    // The live view returns once the recorder has let go of this connection.
    m_handingBack = true;
    m_timers.SetTimer(search::kHandBackTimerId, m_session->timing().cleanupDelay);
}

void RemoteSearchDlg::HandBack()
{
    m_timers.KillTimer(search::kHandBackTimerId);
    m_handingBack = false;
    m_host.handBackRecorder();
}

void RemoteSearchDlg::OnTimer(int id)
{
    switch (id) {
    case search::kHandBackTimerId:
        // Timers repeat until killed, as the progress timer below relies on, so this one is
        // stopped to make it fire once.
        m_timers.KillTimer(id);
        QTimer::singleShot(m_session->timing().handBackPause, this, [this] {
            // Login() may have run during the pause, or HandBack() may already have been called;
            // either clears the flag, and the recorder is then not handed back from here.
            if (m_handingBack)
                HandBack();
        });
        break;
    case search::kDownloadProgressTimerId: {
        const int now = m_session->streamSecondsOfDay();
        const dvr::SearchRange range = m_model.range();
        // A stream time outside the range is ignored, so the bar and the text keep their last
        // value. For 10:00:00 to 10:29:59 the accepted seconds are 36000 to 37799; 35990 changes
        // nothing.
        if (now >= range.start.secondsOfDay() && now <= range.end.secondsOfDay()) {
            m_progress->setValue(now);
            Text(search::kCurrentTimeText)->setText(fromText(dvr::downloadTimeText(now)));
        }
        break;
    }
    default:
        break;
    }
}

// --- PLAY, STOP, PAUSE, DOWNLOAD ---

void RemoteSearchDlg::OnPlay()
{
    if (m_downloadBox->isChecked() || !m_session->connected() || !m_model.selectionValid())
        return;
    m_session->Play(m_model.date(), m_model.playStart());
}

void RemoteSearchDlg::OnStop()
{
    if (!m_downloadBox->isChecked())
        m_session->Stop();
}

void RemoteSearchDlg::OnPause()
{
    if (!m_downloadBox->isChecked())
        m_session->Pause();
}

void RemoteSearchDlg::OnDownload()
{
    if (!m_downloadBox->isChecked()) {
        // Turned off by the user: nothing goes to the recorder.
        m_session->DownloadOff();
        EndDownloadDisplay();
        return;
    }
    if (!m_model.selectionValid()) {
        m_downloadBox->setChecked(false);
        return;
    }
    const dvr::SearchRange range = m_model.range();
    // The box was ticked by the click itself, so each refusal has to untick it. The model and the
    // display change after this switch, once the download is queued, so a refused start leaves
    // nothing else to undo.
    switch (m_session->StartDownload(range)) {
    case dvr::DownloadStartResult::Ignored:
        m_downloadBox->setChecked(false);
        return;
    case dvr::DownloadStartResult::FolderFailed:
        m_downloadBox->setChecked(false);
        dvr::ui::ShowMessage(QString::fromLatin1(search::kDownloadFolderFail) + QStringLiteral("\n") +
                                 QString::fromStdString(m_session->downloadFolderFor(range).string()),
                             this);
        return;
    case dvr::DownloadStartResult::Queued:
        break;
    }
    m_model.setDownloading(true);
    // The bar counts in seconds of the day, so 01:05:00 is 3900. The range is set first because
    // QProgressBar ignores a value outside its current range.
    m_progress->setRange(range.start.secondsOfDay(), range.end.secondsOfDay());
    m_progress->setValue(range.start.secondsOfDay());
    QLabel* now = Text(search::kCurrentTimeText);
    now->setText(fromText(dvr::downloadTimeText(range.start.secondsOfDay())));
    m_progress->show();
    now->show();
    m_timers.SetTimer(search::kDownloadProgressTimerId, search::kDownloadProgressPeriod);
}

void RemoteSearchDlg::EndDownloadDisplay()
{
    m_downloadBox->setChecked(false);
    m_model.setDownloading(false);
    m_progress->hide();
    Text(search::kCurrentTimeText)->hide();
    m_timers.KillTimer(search::kDownloadProgressTimerId);
}

// --- the calendar and the grids ---

void RemoteSearchDlg::OnSelectDate(const QDate& date)
{
    // An invalid date reaches the model as -1 in all three parts. The session is then asked for
    // the model's date and not the argument, so the search and the texts use the same day.
    m_model.OnSelectDate({date.isValid() ? date.year() : -1, date.isValid() ? date.month() : -1,
                          date.isValid() ? date.day() : -1});
    ShowTexts();
    m_session->SearchDay(m_model.date());
}

void RemoteSearchDlg::OnHourMapMouseDown()
{
    if (m_model.OnHourMapMouseDown(m_hourMap->GetMouseRow(), m_hourMap->GetMouseCol()))
        ShowMinuteBar();
    ShowTexts();
}

void RemoteSearchDlg::OnMinuteBarMouseDown()
{
    m_model.OnMinuteBarMouseDown(m_minuteBar->GetMouseCol());
    ShowTexts();
}

void RemoteSearchDlg::OnMinuteBarMouseUp()
{
    m_model.OnMinuteBarMouseUp(m_minuteBar->GetMouseCol());
    ShowTexts();
}

void RemoteSearchDlg::OnMinuteBarDblClick()
{
    if (!m_downloadBox->isChecked())
        OnPlay();
}

void RemoteSearchDlg::OnGridKeyDown(int shift)
{
    m_model.OnGridKeyDown(shift);
    ShowHourMap();
    ShowTexts();
}

void RemoteSearchDlg::ShowHourMap()
{
    using Model = dvr::search::RemoteSearchModel;
    // Redrawing is off during the 16 x 24 = 384 colour changes, so the grid need not repaint for
    // each one. Both loops start at 1 to leave the headers alone.
    m_hourMap->SetRedraw(false);
    for (int row = 1; row < Model::kHourMapRows; ++row)
        for (int col = 1; col < Model::kHourMapCols; ++col)
            m_hourMap->SetCellColor(row, col, m_model.hourCellColor(row, col));
    m_hourMap->SetRedraw(true);
}

void RemoteSearchDlg::ShowMinuteBar()
{
    m_minuteBar->SetRedraw(false);
    for (int minute = 0; minute < search::kMinutes; ++minute)
        m_minuteBar->SetCellColor(0, minute, m_model.minuteCellColor(minute));
    m_minuteBar->SetRedraw(true);
}

void RemoteSearchDlg::ShowTexts()
{
    Text(search::kSelectionText)->setText(fromText(m_model.selectionText()));
    Text(search::kStartText)->setText(fromText(m_model.startText()));
    Text(search::kEndText)->setText(fromText(m_model.endText()));
    Text(search::kChannelHourText)->setText(fromText(m_model.channelHourText()));
    update(QRect(layout::SearchTitle.x, layout::SearchTitle.y, layout::SearchTitle.width,
                 layout::SearchTitle.height));
}

// --- panes ---

void RemoteSearchDlg::OnPaneClicked(int index)
{
    m_model.selectChannel(index + 1);
}

void RemoteSearchDlg::OnPaneDblClicked(int index)
{
    m_model.selectChannel(index + 1);
    m_largePane = !m_largePane;
    ShowSelectedPane();
    // While m_singleView is set, further double-clicks switch between small and large without
    // asking the session again.
    if (!m_singleView) {
        m_singleView = true;
        m_session->ShowSingleChannel();
    }
}

void RemoteSearchDlg::ShowSelectedPane()
{
    CChildWindow* selected = Pane(m_model.selectedChannel());
    for (CChildWindow* pane : m_panes)
        if (pane != selected)
            pane->hide();
    PlaceSelectedPane();
}

void RemoteSearchDlg::PlaceSelectedPane()
{
    CChildWindow* selected = Pane(m_model.selectedChannel());
    const QRect place = m_largePane ? kLargePane : kSmallPane;
    // Compared first because paintEvent() calls this: an unconditional move could trigger another
    // paint.
    if (selected->geometry() != place) {
        selected->setGeometry(place);
        selected->UpdateScreenRect();
    }
    if (!selected->isVisible())
        selected->show();
    // Above the other panes that share its place (all 16 before PLAY).
    const QObjectList& stack = children();
    // children() holds sibling widgets from bottom to top, so the walk from the end meets what
    // lies above the selected pane and stops at the pane itself. A visible pane found there leads
    // to one raise(); other controls and hidden panes do not count. Once the pane is on top, later
    // paints leave the stack alone.
    for (auto above = stack.rbegin(); above != stack.rend() && *above != selected; ++above) {
        const auto* pane = qobject_cast<const CChildWindow*>(*above);
        if (pane && pane->isVisible()) {
            selected->raise();
            break;
        }
    }
}

void RemoteSearchDlg::ShowNoSignalPanes()
{
    for (CChildWindow* pane : m_panes) {
        pane->ShowNoSignal();
        pane->Present(ChildOsd{});
    }
}
