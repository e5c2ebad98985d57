#include "player/core/PlayerTransport.h"

namespace dvr::player {

std::string SpeedText(int speed)
{
    return std::to_string(speed);
}

PlayerTransport::PlayerTransport(PlaybackEngine& engine, PlayerAudio& audio)
    : m_engine(engine), m_audio(audio)
{
}

TransportView PlayerTransport::Play()
{
    TransportView view;
    if (!m_engine.FilesOpened())
        return view;
    // A running sound re-seeks to where the pictures resume.
    view.audio = m_audio.StartOrSeek();
    view.applied = m_engine.Play();
    view.speed = m_engine.Speed(1);
    return view;
}

TransportView PlayerTransport::Pause()
{
    TransportView view;
    view.applied = m_engine.Pause();
    return view;
}

TransportView PlayerTransport::Stop()
{
    TransportView view;
    if (!m_engine.FilesOpened())
        return view;
    // The sound first: its thread is joined before any later PLAY starts one.
    m_audio.Stop();
    view.applied = m_engine.Stop();
    view.speed = m_engine.Speed(1);
    view.timeBarToStart = true;
    return view;
}

TransportView PlayerTransport::StepForward()
{
    TransportView view;
    view.applied = m_engine.StepForward();
    return view;
}

TransportView PlayerTransport::StepBackward()
{
    TransportView view;
    view.applied = m_engine.StepBackward();
    return view;
}

TransportView PlayerTransport::FastForward()
{
    return AfterSpeedChange(m_engine.FastForward(), true);
}

TransportView PlayerTransport::FastBackward()
{
    return AfterSpeedChange(m_engine.FastBackward(), true);
}

TransportView PlayerTransport::SpeedUp()
{
    return AfterSpeedChange(m_engine.SpeedUp(), false);
}

TransportView PlayerTransport::SpeedDown()
{
    return AfterSpeedChange(m_engine.SpeedDown(), false);
}

TransportView PlayerTransport::AfterSpeedChange(const SpeedChange& change, bool startSound)
{
    TransportView view;
    if (!change.applied)
        return view;
    view.applied = true;
    view.speed = change.speed;
    // Back at normal speed the sound picks up where the pictures are.
    if (change.nowNormal())
        m_audio.RequestSeek();
    // >> and << start the sound when it does not run (it stays silent until
    // channel 1 plays at speed 1), and re-seek it when it does.
    if (startSound)
        view.audio = m_audio.StartOrSeek();
    return view;
}

void PlayerTransport::TimeBarMoving(int64_t position)
{
    m_engine.SetTimeBarPosition(position);
}

void PlayerTransport::TimeBarMoved()
{
    m_audio.RequestSeek();
}

} // namespace dvr::player
