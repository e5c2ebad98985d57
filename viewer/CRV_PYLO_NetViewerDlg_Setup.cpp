// The main window's remote setup, health window and log view: the dialog and
// its way to the connection, HEALTH and its poll, LOG and the log texts.

#include "viewer/CRV_PYLO_NetViewerDlg.h"

#include "platform/ui/CSkinButton.h"
#include "viewer/CLogView.h"
#include "viewer/core/MainWindowControls.h"
#include "viewer/protocol/ClientCommands.h"
#include "viewer/setup/CHealth.h"
#include "viewer/setup/RemoteDlg.h"
#include "viewer/setup/core/ConnectionSetupHost.h"

void CRV_PYLO_NetViewerDlg::CreateRemoteSetup()
{
    m_setupHost = std::make_unique<dvr::setup::ConnectionSetupHost>(*m_connection, [this] {
        return std::pair{m_loginUser.toStdString(), m_loginPassword.toStdString()};
    });
    const dvr::ViewerTiming& timing = m_connection->timing();
    m_remoteDlg = new dvr::setup::RemoteDlg(
        *m_setupHost, dvr::setup::SetupTiming{timing.setupAnswerLimit, timing.motionAnswerLimit},
        this);
    // Queued: the dialog's own loop then runs from the window's, not inside
    // the timer tick that found the settings complete.
    connect(this, &CRV_PYLO_NetViewerDlg::remoteSetupDue, this,
            &CRV_PYLO_NetViewerDlg::RunRemoteSetup, Qt::QueuedConnection);
}

void CRV_PYLO_NetViewerDlg::RunRemoteSetup()
{
    // The settings may be complete just before a Disconnect (or the recorder
    // closing): a setup of a recorder on its way out does not open.
    if (!m_connection || !m_remoteDlg || m_remoteDlg->isVisible() ||
        !m_connection->state().connected() || m_connection->stopRequested())
        return;
    m_remoteDlg->exec();
}

void CRV_PYLO_NetViewerDlg::CreateHealthWindow()
{
    const dvr::ViewerTiming& timing = m_connection->timing();
    m_health = new CHealth(
        m_connection->state(), [this] { m_timers.KillTimer(dvr::kHealthPollTimerId); },
        CHealth::Timing{timing.healthRefresh, timing.healthHidePause}, this);
    connect(Button(dvr::control::kHealth), &CSkinButton::clicked, this,
            &CRV_PYLO_NetViewerDlg::OnHealth);
}

void CRV_PYLO_NetViewerDlg::OnHealth()
{
    if (!m_connection || !m_connection->state().connected() ||
        m_connection->state().healthShown())
        return;
    m_connection->state().setHealthClosed(false);
    m_connection->sendCommand(dvr::healthRequest());
    m_timers.SetTimer(dvr::kHealthPollTimerId, m_connection->timing().healthPoll);
}

void CRV_PYLO_NetViewerDlg::CreateLogView()
{
    m_logView = new CLogView(m_logState, [this] { m_logState.Closed(); }, this);
    connect(Button(dvr::control::kLog), &CSkinButton::clicked, this, &CRV_PYLO_NetViewerDlg::OnLog);
}

void CRV_PYLO_NetViewerDlg::OnLog()
{
    if (!m_connection)
        return;
    const dvr::ConnectionState& state = m_connection->state();
    if (m_logState.LogAllowed(state.connected(), state.searching()))
        m_connection->sendCommand(dvr::logRequest());
}

void CRV_PYLO_NetViewerDlg::OnLogText(const std::string& text)
{
    const bool searching = m_connection && m_connection->state().searching();
    if (m_logState.OnLogText(text, searching))
        m_logView->ShowOnReply();
}
