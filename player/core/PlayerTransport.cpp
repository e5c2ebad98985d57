#include "player/core/PlayerTransport.h"

namespace dvr::player {

namespace {

// A control that changes the channels only: the window shows nothing new.
TransportView Applied(bool applied)
{
    TransportView view;
    view.applied = applied;
    return view;
}

} // namespace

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
    return Applied(m_engine.Pause());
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
    return Applied(m_engine.StepForward());
}

TransportView PlayerTransport::StepBackward()
{
    return Applied(m_engine.StepBackward());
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
