// The main window's side of the recorder connection: what the connection asks
// of the window (ConnectionView, from the UI thread and from the control
// receiver thread) and the steps of Disconnect that belong to the window.

#include "viewer/CRV_PYLO_NetViewerDlg.h"

#include "media/EventSound.h"
#include "platform/sound/WavePlayer.h"
#include "platform/ui/MessageBoxes.h"
#include "platform/ui/PostToUi.h"
#include "platform/ui/SkinCheckBox.h"
#include "viewer/core/MainWindowControls.h"
#include "viewer/search/RemoteSearchDlg.h"
#include "viewer/setup/CHealth.h"

namespace {

QString fromText(const std::string& text)
{
    return QString::fromStdString(text);
}

} // namespace

void CRV_PYLO_NetViewerDlg::Post(std::function<void()> call)
{
    dvr::ui::PostToUi(this, std::move(call));
}

// --- ConnectionView ---

void CRV_PYLO_NetViewerDlg::setStatusText(const std::string& text)
{
    Post([this, text = fromText(text)] { SetStatusText(text); });
}

void CRV_PYLO_NetViewerDlg::showMessageBox(const std::string& text)
{
    Post([this, text = fromText(text)] { dvr::ui::ShowMessage(text, this); });
}

void CRV_PYLO_NetViewerDlg::writeEventLog(const std::string& address, const std::string& text)
{
    // Written on the calling thread, so lines keep the order of the events.
    if (!m_eventLog.write(address, text))
        Post([this] { dvr::ui::ShowMessage(QString::fromLatin1(dvr::kCantWriteLogFile), this); });
}

void CRV_PYLO_NetViewerDlg::eventArrived(const dvr::EventNotice& notice)
{
    Post([this, notice] { m_popups.OnEvent(notice); });
}

void CRV_PYLO_NetViewerDlg::playEventSound(int waveResource)
{
    // On the calling thread, to its end: the receiver goes on after the
    // sound (under a second), as it always has; it never waits on the window.
    dvr::sound::playWave(dvr::eventSound(waveResource));
}

void CRV_PYLO_NetViewerDlg::showHealthWindow()
{
    Post([this] {
        if (!m_connection)
            return;
        dvr::ConnectionState& state = m_connection->state();
        // Not when Disconnect or CLOSE has hidden it since the report.
        if (!state.healthShown())
            return;
        // CLOSE came after the receiver looked: the window stays hidden.
        if (state.healthClosed()) {
            state.healthWindowClosed();
            return;
        }
        m_health->ShowOnReport();
    });
}

void CRV_PYLO_NetViewerDlg::logTextArrived(const std::string& text)
{
    Post([this, text] { OnLogText(text); });
}

void CRV_PYLO_NetViewerDlg::refreshControls()
{
    Post([this] { update(); });
}

void CRV_PYLO_NetViewerDlg::refreshChannelChecks()
{
    Post([this] { SyncChannelChecks(); });
}

void CRV_PYLO_NetViewerDlg::startTimer(int timerId, std::chrono::milliseconds period)
{
    Post([this, timerId, period] { m_timers.SetTimer(timerId, period); });
}

void CRV_PYLO_NetViewerDlg::stopTimer(int timerId)
{
    Post([this, timerId] { m_timers.KillTimer(timerId); });
}

void CRV_PYLO_NetViewerDlg::requestDisconnect()
{
    Post([this] { Disconnect(); });
}

void CRV_PYLO_NetViewerDlg::connectionLost()
{
    Post([this] {
        if (m_connection)
            m_connection->ConnectionLost();
    });
}

void CRV_PYLO_NetViewerDlg::streamLost(int channel)
{
    Post([this, channel] {
        if (m_connection)
            m_connection->StreamLost(channel);
    });
}

void CRV_PYLO_NetViewerDlg::hideRemoteSearch()
{
    Post([this] {
        if (m_remoteSearch)
            m_remoteSearch->hide();
    });
}

// --- RemoteSearchHost ---

void CRV_PYLO_NetViewerDlg::OpenRemoteSearch()
{
    if (!m_connection)
        return;
    m_connection->state().setSearching(true);
    if (!m_remoteSearch)
        m_remoteSearch = new RemoteSearchDlg(*this, this, m_searchTiming);
    m_remoteSearch->Login();
}

dvr::SearchLogin CRV_PYLO_NetViewerDlg::searchLogin() const
{
    return {m_connection ? m_connection->connectInfo() : ConnectInfo{}, m_settings.recordDir,
            m_settings.fontColor};
}

void CRV_PYLO_NetViewerDlg::handBackRecorder()
{
    if (!m_connection)
        return;
    m_connection->state().setSearching(false);
    m_connection->Reconnect();
}

// --- DisconnectSteps ---

void CRV_PYLO_NetViewerDlg::stopRecording()
{
    if (Recording())
        ApplyRecord(m_live->StopRecording());
}

void CRV_PYLO_NetViewerDlg::stopHealthRefresh()
{
    m_health->StopRefresh();
}

void CRV_PYLO_NetViewerDlg::hideHealthWindow()
{
    m_health->hide();
}

void CRV_PYLO_NetViewerDlg::reapplyLayout(int)
{
    if (m_connection)
        ApplyLayout(m_live->ReapplyLayout(m_connection->state()));
}

void CRV_PYLO_NetViewerDlg::stopAudio()
{
    if (m_audio)
        m_audio->stopAudio();
}

bool CRV_PYLO_NetViewerDlg::talking() const
{
    return m_audio && m_audio->talking();
}

void CRV_PYLO_NetViewerDlg::joinAudio()
{
    if (m_audio)
        m_audio->joinAudio();
}

void CRV_PYLO_NetViewerDlg::clearTalk()
{
    if (m_audio)
        m_audio->clearTalk();
    CheckBox(dvr::control::kTalkBox)->setChecked(false);
}
