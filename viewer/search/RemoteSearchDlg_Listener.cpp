// What the search session reports, from its threads: each report is posted
// to the UI thread, in order, and applied there to the model and the window.

#include "viewer/search/RemoteSearchDlg.h"

#include "media/widgets/CChildWindow.h"
#include "platform/ui/MessageBoxes.h"
#include "platform/ui/PostToUi.h"
#include "viewer/connection/ConnectionTexts.h"
#include "viewer/search/core/SearchTexts.h"

namespace search = dvr::search;

// The callbacks below touch neither the model nor the window themselves; they hand over a lambda
// that does. Each lambda holds copies or moved bodies rather than references to the callback's
// arguments, since the callback may have returned before it runs.
void RemoteSearchDlg::Post(std::function<void()> call)
{
    dvr::ui::PostToUi(this, std::move(call));
}

void RemoteSearchDlg::channelsOpened(const dvr::SearchSessionInfo& info)
{
    // The viewer's rights and the entry name are in the model before the first day search's
    // replies are applied, as that search is reported after this call. ShowHourMap leaves out
    // hidden channels by these rights.
    Post([this, info] {
        m_channelCount = info.channelCount;
        m_model.setViewer(info.administrator, info.hidden);
        m_model.setEntryName(info.entryName);
    });
}

void RemoteSearchDlg::channelOpenFailed(int, dvr::SearchConnectFailure failure)
{
    Post([this, failure] {
        dvr::ui::ShowMessage(QString::fromLatin1(failure ==
                                                         dvr::SearchConnectFailure::SocketCreateFail
                                                     ? dvr::text::kSocketCreateFail
                                                     : dvr::text::kConnectFail),
                             this);
        OnCloseButton();
    });
}

void RemoteSearchDlg::daySearchSent(dvr::SearchDate)
{
    // OnSearchDay blackens both grids and empties the title, so all three parts are redrawn.
    // Replies are posted after this, so it cannot wipe out cells they coloured.
    Post([this] {
        m_model.OnSearchDay();
        ShowMinuteBar();
        ShowHourMap();
        ShowTexts();
    });
}

void RemoteSearchDlg::dayMapArrived(std::vector<uint8_t> body)
{
    Post([this, body = std::move(body)] {
        m_model.OnDayMap(body);
        ShowHourMap();
        ShowTexts();
    });
}

void RemoteSearchDlg::searchHoursArrived(std::vector<uint8_t> body)
{
    Post([this, body = std::move(body)] {
        m_model.OnSearchHours(body);
        ShowHourMap();
        ShowTexts();
    });
}

void RemoteSearchDlg::searchMinutesArrived(std::vector<uint8_t> body)
{
    // Only the day map changes: the minute cells are filled from it at the next click on a
    // coloured hour, so nothing is redrawn.
    Post([this, body = std::move(body)] { m_model.OnSearchMinutes(body); });
}

void RemoteSearchDlg::playbackStartFailed()
{
    Post([this] { dvr::ui::ShowMessage(QString::fromLatin1(search::kPlaybackStartFail), this); });
}

void RemoteSearchDlg::downloadEnded()
{
    Post([this] { EndDownloadDisplay(); });
}

void RemoteSearchDlg::showSingleChannel()
{
    Post([this] {
        m_singleView = true;
        ShowSelectedPane();
    });
}

void RemoteSearchDlg::downloadWriteFailed(int channel, const std::string& path)
{
    Post([this, channel, path = QString::fromStdString(path)] {
        // The path is filled in last, so a %1 inside it is not taken for a place marker by a later
        // arg().
        dvr::ui::ShowMessage(QStringLiteral("%1 (CH %2)\n%3")
                                 .arg(QString::fromLatin1(search::kDownloadWriteFail))
                                 .arg(channel)
                                 .arg(path),
                             this);
    });
}

void RemoteSearchDlg::eventLogFailed()
{
    Post([this] { dvr::ui::ShowMessage(QString::fromLatin1(search::kCantOpenLogFile), this); });
}

void RemoteSearchDlg::downloadIncomplete(std::vector<int> channels)
{
    Post([this, channels = std::move(channels)] {
        dvr::ui::ShowMessage(QString::fromStdString(search::downloadIncompleteText(channels)), this);
    });
}

void RemoteSearchDlg::controlConnectionLost()
{
    // Both conditions are read when the call runs on the UI thread, so a CLOSE handled since the
    // loss was reported counts.
    Post([this] {
        // CLOSE may have come first; then the recorder is being handed back.
        if (m_handingBack || !isVisible())
            return;
        dvr::ui::ShowMessage(QString::fromLatin1(search::kConnectionLost), this);
        OnCloseButton();
    });
}
