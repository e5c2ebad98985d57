#pragma once
// The player's transport controls without their widgets: PLAY, PAUSE, STOP,
// the steps, the fast speeds, the hidden "+" and "-" and the time bar, each
// applied to all 16 channels of the playback engine and to channel 1's sound.
// Each operation returns what the window must show afterwards: the speed box
// and the time bar.
//
//     PlayerTransport transport(engine, audio);
//     const TransportView view = transport.Play();
//     if (view.speed) speedBox = SpeedText(*view.speed);
//
// Until FOLDER or FILE has opened something every control does nothing
// (applied false), except the hidden "+" and "-", which only change the
// speeds, and the time bar.
//
// Threads: the UI thread. STOP joins the audio thread (PlayerAudio::Stop), so
// a PLAY that follows always starts a fresh one.

#include "player/core/PlaybackEngine.h"
#include "player/core/PlayerAudio.h"

#include <cstdint>
#include <optional>
#include <string>

namespace dvr::player {

struct TransportView {
    bool applied = false;                   // false: nothing was opened yet, nothing changed
    std::optional<int> speed;               // the speed box shows channel 1's new speed
    bool timeBarToStart = false;            // STOP: the time bar goes back to 0
    AudioStart audio = AudioStart::NoSound; // PLAY, >>, <<: what the sound did
};

// The speed box's text for channel 1's speed ("%d").
std::string SpeedText(int speed);

class PlayerTransport {
public:
    // Both must outlive this object.
    PlayerTransport(PlaybackEngine& engine, PlayerAudio& audio);

    TransportView Play();
    TransportView Pause();
    // The sound ends (its thread joined), every channel rewinds to frame 0,
    // shows it and pauses at speed 1, the time bar goes to 0.
    TransportView Stop();
    TransportView StepForward();
    TransportView StepBackward();
    TransportView FastForward();
    TransportView FastBackward();
    TransportView SpeedUp();
    TransportView SpeedDown();

    // The time bar's thumb is dragged to `position`: channel 1 of a single
    // file continues from there in its next pass at speed 1.
    void TimeBarMoving(int64_t position);
    // The thumb was released: the sound re-seeks to the video.
    void TimeBarMoved();

private:
    // >>, << and the hidden "+" / "-" share the rest of their work.
    TransportView AfterSpeedChange(const SpeedChange& change, bool startSound);

    PlaybackEngine& m_engine;
    PlayerAudio& m_audio;
};

} // namespace dvr::player
