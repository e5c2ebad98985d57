#pragma once
// One ALSA PCM stream (the "default" device) for playback or capture, opened
// non-blocking with interleaved read/write access. Transfers wait for the
// device with poll() beside an optional WakeEvent, so the owner of a sound
// thread can end a wait at once. Underruns, overruns and suspends are recovered
// a bounded number of times; after that, or when the device stops moving
// altogether, a transfer gives ioError instead of spinning.
//
// Threads: one thread at a time uses an object. The owner opens it, its sound
// thread transfers, and the owner closes it after joining that thread.

#include "platform/sound/SoundResult.h"
#include "platform/sync/WakeEvent.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

typedef struct _snd_pcm snd_pcm_t;

namespace dvr::sound {

enum class PcmStream { playback, capture };

enum class SampleFormat {
    u8,    // 8-bit unsigned (WAVE's 8-bit PCM)
    s16le, // 16-bit signed little-endian
};

struct PcmFormat {
    SampleFormat sample = SampleFormat::s16le;
    unsigned channels = 1;
    unsigned rate = 8000; // frames per second, taken exactly (ALSA's plug layer resamples)

    size_t frameBytes() const { return (sample == SampleFormat::u8 ? 1u : 2u) * channels; }
};

// What the device is asked for; it picks the nearest sizes it supports.
struct PcmBuffering {
    unsigned long periodFrames = 400;  // one wake-up of the device
    unsigned long bufferFrames = 1600; // the whole ring
};

// Playback's ring: about 200 ms in periods of 50 ms, whatever the rate.
PcmBuffering playbackBuffering(unsigned rate);

class PcmDevice {
public:
    PcmDevice() = default;
    ~PcmDevice();
    PcmDevice(const PcmDevice&) = delete;
    PcmDevice& operator=(const PcmDevice&) = delete;

    // Opens the default PCM. Playback starts by itself once a full ring has been
    // written (or through startIfPrepared()); capture waits for start().
    SoundResult open(PcmStream stream, const PcmFormat& format, const PcmBuffering& buffering);

    // Capture: begins recording.
    SoundResult start();

    // Writes / reads exactly `frames` frames, waiting for the device as needed.
    // stopped when `wake` (may be null) is signalled before all have moved.
    SoundResult write(const uint8_t* data, size_t frames, const WakeEvent* wake);
    SoundResult read(uint8_t* data, size_t frames, const WakeEvent* wake);

    // Playback: starts a stream that holds fewer frames than its start threshold
    // (the end of a sound), so that they are heard.
    void startIfPrepared();

    // Playback: waits until every frame written has been played.
    SoundResult drain();

    // Drops whatever is still queued and closes the device. ok when not open.
    SoundResult close();

    bool isOpen() const { return m_pcm != nullptr; }
    const PcmFormat& format() const { return m_format; }
    unsigned long periodFrames() const { return m_periodFrames; }
    unsigned long bufferFrames() const { return m_bufferFrames; }

    // ALSA's error number (a negative errno) of the last failure; 0 when none.
    int lastError() const { return m_lastError; }
    // ALSA's text for lastError().
    std::string lastErrorText() const;

private:
    struct PcmCloser {
        void operator()(snd_pcm_t* pcm) const;
    };

    SoundResult configure(const PcmBuffering& buffering);
    SoundResult transfer(uint8_t* data, size_t frames, const WakeEvent* wake);
    SoundResult waitReady(const WakeEvent* wake);
    bool recover(int error, const WakeEvent* wake);
    SoundResult fail(SoundResult result, int error);

    std::unique_ptr<snd_pcm_t, PcmCloser> m_pcm;
    PcmStream m_stream = PcmStream::playback;
    PcmFormat m_format;
    unsigned long m_periodFrames = 0;
    unsigned long m_bufferFrames = 0;
    int m_lastError = 0;
};

} // namespace dvr::sound
