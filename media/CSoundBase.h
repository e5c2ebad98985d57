#pragma once
// What the two sound objects (CSoundIn, CSoundOut) share: the wave format and
// buffer size their owner sets, the owner's callback, how device failures are
// reported, and the device and thread that each run between Start and Stop.
//
// Threads: the setters and SetCallback belong to the owner and are meant for
// before Start (a change while started takes effect at the next Start); they
// are safe from any thread. IsStarted() may be read from any thread.

#include "media/CBuffer.h"
#include "platform/sound/PcmDevice.h"
#include "platform/sync/WakeEvent.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

// The wave format handed to the device.
struct WAVEFORMATEX {
    uint16_t wFormatTag = 1; // 1: PCM, the only format played or recorded
    uint16_t nChannels = 1;
    uint32_t nSamplesPerSec = 8000;
    uint32_t nAvgBytesPerSec = 16000; // nSamplesPerSec * nBlockAlign
    uint16_t nBlockAlign = 2;         // (wBitsPerSample / 8) * nChannels: bytes per frame
    uint16_t wBitsPerSample = 16;
    uint16_t cbSize = 0; // extra format bytes: none for PCM
};

// The owner's callback of a sound object, called with a lent buffer and the
// owner's user pointer. Capture: the buffer holds one recorded buffer; the
// result is ignored. Playback: the callback copies sound into the buffer (room
// for nBlockAlign * bufferSamples bytes) and sets its length; the result counts
// only while Start primes the buffers (1 = play this buffer).
using SoundBufferCallback = int (*)(CBuffer* buffer, void* user);

class CSoundBase {
public:
    virtual ~CSoundBase() = default;
    CSoundBase(const CSoundBase&) = delete;
    CSoundBase& operator=(const CSoundBase&) = delete;

    // Each stores its value into the format and recomputes nBlockAlign and
    // nAvgBytesPerSec. Values the device cannot take make the next Start fail.
    void SetBitsPerSample(int32_t bits);
    void SetSamplesPerSec(int32_t samplesPerSec);
    void SetChannels(int32_t channels);
    // Samples (frames) per buffer; the default is 20.
    void SetBufferSamples(int32_t samples);

    int32_t GetBitsPerSample() const;
    int32_t GetSamplesPerSec() const;
    int32_t GetChannels() const;
    int32_t GetBufferSamples() const;
    WAVEFORMATEX GetFormat() const;

    // The owner's callback and the pointer passed back to it. Start refuses to
    // run while either is null.
    void SetCallback(SoundBufferCallback callback, void* user);

    // When set (the player), device failures show a warning box through
    // ShowWarning ("WAVEIN:%x:%s %s" / "WAVEOUT:%x:%s %s": error number, its
    // text, the place); when clear (the default, the viewer) they are silent.
    void SetReportErrors(bool report);

    // True between a successful Start and Stop.
    bool IsStarted() const { return m_started.load(); }

protected:
    // `device` names the device in reports: "WAVEIN" or "WAVEOUT".
    explicit CSoundBase(const char* device) : m_deviceName(device) {}

    // What one run between Start and Stop works with, fixed at Start.
    struct Session {
        dvr::sound::PcmFormat pcm;
        int32_t bufferSamples = 0;
        int32_t bufferBytes = 0; // nBlockAlign * bufferSamples
        SoundBufferCallback callback = nullptr;
        void* user = nullptr;
    };

    // Start's first step, under m_controlMutex. false, changing nothing, when
    // already started or while the callback or the user pointer is unset.
    // Otherwise a non-null `format` replaces the object's format, for this and
    // later starts (its derived fields are recomputed, not trusted), and a
    // format or buffer size that cannot be used gives false, reported at `place`.
    bool BeginSession(const WAVEFORMATEX* format, Session& session, const char* place);

    // Stop's common part, under m_controlMutex: when started, clears started,
    // wakes and joins the thread and closes the device. Returns false when it
    // was not started; `closed` is the device's result.
    bool EndSession(dvr::sound::SoundResult& closed);

    // Shows "<device>:%x:%s %s" (m_device's last error number, its text cut to
    // 100 characters, `place`) when reporting is on.
    void ReportDeviceError(const char* place) const;

    std::mutex m_controlMutex; // serialises Start and Stop
    std::atomic<bool> m_started{false};
    // Opened by Start and closed by Stop (under m_controlMutex); in between only
    // the thread transfers on it.
    dvr::sound::PcmDevice m_device;
    dvr::WakeEvent m_wake; // Stop's wake-up for the thread
    std::thread m_thread;

private:
    static void Recompute(WAVEFORMATEX& format);
    void Report(int error, const std::string& text, const char* place) const;

    const char* const m_deviceName;
    mutable std::mutex m_settingsMutex; // guards every member below
    WAVEFORMATEX m_format;
    int32_t m_bufferSamples = 20;
    SoundBufferCallback m_callback = nullptr;
    void* m_user = nullptr;
    bool m_reportErrors = false;
};
