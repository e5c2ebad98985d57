/*
 * Hands the audio side's questions about channel 1 straight to the playback engine; the link holds
 * only a reference and caches nothing, so the engine must outlive it.
 */
#include "player/core/EngineAudioLink.h"

namespace dvr::player {

bool EngineAudioLink::ChannelOnePlaysAtNormalSpeed() const
{
    return m_engine.State(1) == ChannelState::Play && m_engine.Speed(1) == NORMAL_SPEED;
}

int64_t EngineAudioLink::ChannelOneFramePosition() const
{
    return m_engine.FramePosition(1);
}

int64_t EngineAudioLink::ChannelOneFrameCount() const
{
    return m_engine.FrameCount(1);
}

uint32_t EngineAudioLink::VideoTime() const
{
    return m_engine.VideoTime();
}

void EngineAudioLink::SetAudioPacing(bool running, uint32_t recordSeconds)
{
    m_engine.SetAudioPacing(running, recordSeconds);
}

} // namespace dvr::player
