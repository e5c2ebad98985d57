#pragma once
// The playback engine as the audio thread's view of the video (channel 1).

#include "player/core/AudioVideoLink.h"
#include "player/core/PlaybackEngine.h"

namespace dvr::player {

class EngineAudioLink final : public AudioVideoLink {
public:
    explicit EngineAudioLink(PlaybackEngine& engine) : m_engine(engine) {}

    bool ChannelOnePlaysAtNormalSpeed() const override;
    int64_t ChannelOneFramePosition() const override;
    int64_t ChannelOneFrameCount() const override;
    uint32_t VideoTime() const override;
    void SetAudioPacing(bool running, uint32_t recordSeconds) override;

private:
    PlaybackEngine& m_engine;
};

} // namespace dvr::player
