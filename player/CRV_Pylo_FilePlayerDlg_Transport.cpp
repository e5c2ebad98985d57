// The transport controls of the player's main window: PLAY, PAUSE, STOP, the
// steps, the fast speeds and the hidden "+" / "-", the time bar, the volume
// bar and the mute box. What they do to the channels and the sound is
// PlayerTransport's; here the speed box, the time bar and the volume bar
// follow.

#include "player/CRV_Pylo_FilePlayerDlg.h"

#include "platform/ui/BitmapSlider.h"
#include "platform/ui/PostToUi.h"
#include "platform/ui/SkinCheckBox.h"
#include "player/core/PlayerWindowIds.h"
#include "resources/SkinLayout.h"

namespace {

namespace control = dvr::player::control;

} // namespace

void CRV_Pylo_FilePlayerDlg::SetSpeedText(int speed)
{
    m_speedText = QString::fromStdString(dvr::player::SpeedText(speed));
    const dvr::skin::Rect& box = dvr::skin::player::SpeedBox;
    update(QRect(box.x, box.y, box.width, box.height));
}

void CRV_Pylo_FilePlayerDlg::RunTransport(TransportControl control)
{
    if (m_shutDown)
        return;
    const dvr::player::TransportView view = (m_transport.get()->*control)();
    if (!view.applied)
        return;
    if (view.speed)
        SetSpeedText(*view.speed);
    if (view.timeBarToStart)
        m_timeBarPos = 0;
    m_timeBar->SetPos(static_cast<int>(m_timeBarPos));
}

void CRV_Pylo_FilePlayerDlg::OnStop()
{
    RunTransport(&dvr::player::PlayerTransport::Stop);
}

void CRV_Pylo_FilePlayerDlg::OnPlay()
{
    RunTransport(&dvr::player::PlayerTransport::Play);
}

void CRV_Pylo_FilePlayerDlg::OnPause()
{
    RunTransport(&dvr::player::PlayerTransport::Pause);
}

void CRV_Pylo_FilePlayerDlg::OnStepForward()
{
    RunTransport(&dvr::player::PlayerTransport::StepForward);
}

void CRV_Pylo_FilePlayerDlg::OnStepBackward()
{
    RunTransport(&dvr::player::PlayerTransport::StepBackward);
}

void CRV_Pylo_FilePlayerDlg::OnFastForward()
{
    RunTransport(&dvr::player::PlayerTransport::FastForward);
}

void CRV_Pylo_FilePlayerDlg::OnFastBackward()
{
    RunTransport(&dvr::player::PlayerTransport::FastBackward);
}

void CRV_Pylo_FilePlayerDlg::OnSpeedUp()
{
    RunTransport(&dvr::player::PlayerTransport::SpeedUp);
}

void CRV_Pylo_FilePlayerDlg::OnSpeedDown()
{
    RunTransport(&dvr::player::PlayerTransport::SpeedDown);
}

void CRV_Pylo_FilePlayerDlg::OnSliderMoving(int controlId, int position)
{
    if (m_shutDown)
        return;
    if (controlId == control::kTimeBar) {
        // Channel 1 of a single file continues from here in its next pass.
        m_timeBarPos = position;
        m_timeBar->SetPos(position);
        m_transport->TimeBarMoving(position);
    } else if (controlId == control::kVolumeBar) {
        m_volumeBar->update();
    }
}

void CRV_Pylo_FilePlayerDlg::OnSliderMoved(int controlId, int position)
{
    if (m_shutDown)
        return;
    if (controlId == control::kTimeBar) {
        // The sound follows the pictures to where the thumb was let go.
        m_transport->TimeBarMoved();
    } else if (controlId == control::kVolumeBar) {
        ShowVolume(m_playerAudio->volume().OnSliderMoved(position));
    }
}

void CRV_Pylo_FilePlayerDlg::OnMute()
{
    if (m_shutDown)
        return;
    const bool muted = CheckBox(control::kMuteBox)->isChecked();
    ShowVolume(m_playerAudio->volume().OnMute(muted));
}

void CRV_Pylo_FilePlayerDlg::ShowVolume(const dvr::VolumeSlider& slider)
{
    m_volumeBar->SetPos(slider.position);
    m_volumeBar->setEnabled(slider.enabled);
}

// --- the decode threads ---

void CRV_Pylo_FilePlayerDlg::OnPlaybackStopped(int)
{
    // The end of a single file (or its start, played backward): the rest of STOP.
    dvr::ui::PostToUi(this, [this] { OnStop(); });
}

void CRV_Pylo_FilePlayerDlg::OnTimeBarPosition(int64_t position)
{
    dvr::ui::PostToUi(this, [this, position] {
        if (m_shutDown)
            return;
        m_timeBarPos = position;
        m_timeBar->SetPos(static_cast<int>(position));
    });
}
