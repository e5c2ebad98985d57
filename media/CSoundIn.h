#pragma once
// Sound capture: a thread that records from the default PCM in buffers of
// nBlockAlign * bufferSamples bytes and lends each full buffer to the owner's
// callback, in order. The device holds three buffers' worth, which is the
// slack the callback has before sound is lost. A read that fails for good
// (after the bounded recovery of overruns and suspends) is reported once and
// ends the thread; the object then stays started until Stop.
//
// Threads: Start and Stop may be called from any thread, one at a time (they
// are serialised), but never from the callback. The callback runs on the
// object's own thread ("sound-in"). Stop wakes and joins that thread, then
// closes the device; a buffer that was only partly recorded is dropped without
// a callback, and no callback runs after Stop returns.

#include "media/CSoundBase.h"

class CSoundIn : public CSoundBase {
public:
    // Buffers' worth of sound the device holds for the callback.
    static constexpr int kBuffers = 3;

    CSoundIn() : CSoundBase("WAVEIN") {}
    ~CSoundIn() override;

    // Opens and starts the device with `format` (null: the object's format) and
    // starts the thread. false, doing nothing, when already started or when the
    // callback or user pointer is unset; false when the device cannot be opened
    // or started in the format (reported as "in Start()").
    bool Start(const WAVEFORMATEX* format = nullptr);

    // Ends capture: wakes and joins the thread and closes the device. Nothing
    // when not started. Never reports.
    void Stop();

private:
    void Run(Session session);
};
