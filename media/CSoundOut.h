#pragma once
// Sound playback: a thread that keeps six buffers in circulation through the
// default PCM. Start asks the owner's callback to fill each buffer (on the
// calling thread) and starts the thread; the thread plays the buffers in
// order, and as each one has gone to the device it lends it to the callback
// again: a length above 0 puts it back at the end of the line, a length of 0
// (or less) takes it out of circulation for good. Once all six are out, the
// device stays open and silent until Stop. A callback that always fills (with
// silence when it has nothing) keeps sound flowing. A write that fails for
// good (after the bounded recovery of underruns and suspends) is reported once
// and ends the thread; the object then stays started, and silent, until Stop.
//
// Threads: Start and Stop may be called from any thread, one at a time (they
// are serialised), but never from the callback. After priming, the callback
// runs on the object's own thread ("sound-out"); the owner guards whatever it
// shares with it. Stop ends the thread and closes the device, also when no
// buffer is in flight any more; no callback runs after Stop returns.

#include "media/CSoundBase.h"

#include <deque>
#include <memory>

class CSoundOut : public CSoundBase {
public:
    static constexpr int kBuffers = 6;

    CSoundOut() : CSoundBase("WAVEOUT") {}
    ~CSoundOut() override;

    // Opens the device with `format` (null: the object's format), primes the
    // buffers and starts the thread. false, doing nothing, when already started
    // or when the callback or user pointer is unset; false when the device
    // cannot be opened in the format (reported as "in start()").
    bool Start(const WAVEFORMATEX* format = nullptr);

    // Ends playback at once (what is still queued is dropped), joins the thread
    // and closes the device. Nothing when not started.
    void Stop();

private:
    struct Block {
        std::unique_ptr<uint8_t[]> data; // bufferBytes
        int32_t length = 0;              // bytes to play
    };

    void Run(Session session);
    // Lends `block` to the callback; false when the callback took it out of
    // circulation (length 0 or less).
    static bool Refill(const Session& session, Block& block);

    // Filled by Start before the thread starts, then the thread's alone until
    // Stop has joined it.
    std::deque<Block> m_inFlight;
};
