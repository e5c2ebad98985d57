/*
 * Keeps the settings of a sound object behind one mutex and does the common halves of starting and
 * stopping a run. BeginSession checks the settings and copies them into a Session, so a running
 * thread works from its own copy and later setter calls do not reach it. EndSession takes a run
 * down in a fixed order. The derived classes call both with m_controlMutex held, and open the
 * device and start the thread in between.
 */
#include "media/CSoundBase.h"

#include "media/ShowWarning.h"

#include <cerrno>
#include <cstdlib>

namespace {

constexpr uint16_t kFormatPcm = 1;
constexpr uint16_t kMaxChannels = 8;
constexpr uint32_t kMaxSamplesPerSec = 384000;
// One buffer may hold at most this much (the programs use 160000 bytes).
constexpr int64_t kMaxBufferBytes = 64 * 1024 * 1024;
constexpr size_t kMaxErrorText = 100;

} // namespace

void CSoundBase::Recompute(WAVEFORMATEX& format)
{
    // nBlockAlign comes first because the byte rate is derived from it: 16 bits and 2 channels
    // give 4 bytes a frame, and at 8000 samples a second 32000 bytes a second. The callers hold
    // m_settingsMutex, so no getter sees a new rate with an old byte count.
    format.nBlockAlign = static_cast<uint16_t>((format.wBitsPerSample / 8) * format.nChannels);
    format.nAvgBytesPerSec = format.nSamplesPerSec * format.nBlockAlign;
}

void CSoundBase::SetBitsPerSample(int32_t bits)
{
    const std::lock_guard lock(m_settingsMutex);
    m_format.wBitsPerSample = static_cast<uint16_t>(bits);
    Recompute(m_format);
}

void CSoundBase::SetSamplesPerSec(int32_t samplesPerSec)
{
    const std::lock_guard lock(m_settingsMutex);
    m_format.nSamplesPerSec = static_cast<uint32_t>(samplesPerSec);
    Recompute(m_format);
}

void CSoundBase::SetChannels(int32_t channels)
{
    const std::lock_guard lock(m_settingsMutex);
    // Nothing is checked here: -1 is stored as 65535, which BeginSession then refuses as above
    // kMaxChannels.
    m_format.nChannels = static_cast<uint16_t>(channels);
    Recompute(m_format);
}

void CSoundBase::SetBufferSamples(int32_t samples)
{
    const std::lock_guard lock(m_settingsMutex);
    m_bufferSamples = samples;
}

int32_t CSoundBase::GetBitsPerSample() const
{
    const std::lock_guard lock(m_settingsMutex);
    return m_format.wBitsPerSample;
}

int32_t CSoundBase::GetSamplesPerSec() const
{
    const std::lock_guard lock(m_settingsMutex);
    return static_cast<int32_t>(m_format.nSamplesPerSec);
}

int32_t CSoundBase::GetChannels() const
{
    const std::lock_guard lock(m_settingsMutex);
    return m_format.nChannels;
}

int32_t CSoundBase::GetBufferSamples() const
{
    const std::lock_guard lock(m_settingsMutex);
    return m_bufferSamples;
}

WAVEFORMATEX CSoundBase::GetFormat() const
{
    const std::lock_guard lock(m_settingsMutex);
    return m_format;
}

void CSoundBase::SetCallback(SoundBufferCallback callback, void* user)
{
    const std::lock_guard lock(m_settingsMutex);
    m_callback = callback;
    m_user = user;
}

void CSoundBase::SetReportErrors(bool report)
{
    const std::lock_guard lock(m_settingsMutex);
    m_reportErrors = report;
}

bool CSoundBase::BeginSession(const WAVEFORMATEX* format, Session& session, const char* place)
{
    if (m_started)
        return false;
    bool usable = false;
    {
        const std::lock_guard lock(m_settingsMutex);
        if (!m_callback || !m_user)
            return false;
        if (format) {
            m_format = *format;
            Recompute(m_format);
        }
        const WAVEFORMATEX& f = m_format;
        // Multiplied in 64 bits because the product can exceed an int32_t. The check against
        // kMaxBufferBytes is what makes the narrowing to session.bufferBytes lossless. The default
        // format gives 2 * 20 = 40 bytes.
        const int64_t bufferBytes = static_cast<int64_t>(f.nBlockAlign) * m_bufferSamples;
        usable = f.wFormatTag == kFormatPcm && (f.wBitsPerSample == 8 || f.wBitsPerSample == 16) &&
                 f.nChannels > 0 && f.nChannels <= kMaxChannels && f.nSamplesPerSec > 0 &&
                 f.nSamplesPerSec <= kMaxSamplesPerSec && m_bufferSamples > 0 &&
                 bufferBytes <= kMaxBufferBytes;
        if (usable) {
            session.pcm.sample = f.wBitsPerSample == 8 ? dvr::sound::SampleFormat::u8
                                                       : dvr::sound::SampleFormat::s16le;
            session.pcm.channels = f.nChannels;
            session.pcm.rate = f.nSamplesPerSec;
            session.bufferSamples = m_bufferSamples;
            session.bufferBytes = static_cast<int32_t>(bufferBytes);
            session.callback = m_callback;
            session.user = m_user;
        }
    }
    // Must stay outside the locked block: Report takes m_settingsMutex itself, and a std::mutex
    // cannot be locked twice by one thread.
    if (!usable)
        Report(-EINVAL, "Invalid argument", place);
    return usable;
}

bool CSoundBase::EndSession(dvr::sound::SoundResult& closed)
{
    if (!m_started)
        return false;
    m_started = false;
    // The signal precedes the join so that a thread waiting in a transfer comes out of it. The
    // device is closed only after the join, since the thread uses it until then. The event is
    // cleared last: earlier, the thread could miss it; not at all, and the next run would end at
    // once.
    m_wake.signal();
    if (m_thread.joinable())
        m_thread.join();
    closed = m_device.close();
    m_wake.clear();
    return true;
}

void CSoundBase::ReportDeviceError(const char* place) const
{
    Report(m_device.lastError(), m_device.lastErrorText(), place);
}

void CSoundBase::Report(int error, const std::string& text, const char* place) const
{
    {
        // The lock covers only the flag, so setters and getters are not held up while the warning
        // is shown.
        const std::lock_guard lock(m_settingsMutex);
        if (!m_reportErrors)
            return;
    }
    const std::string shortText = text.substr(0, kMaxErrorText);
    // The sign is dropped and the number printed in hexadecimal: -EINVAL, 22 on Linux, appears as
    // 16.
    ShowWarning("%s:%x:%s %s", m_deviceName, static_cast<unsigned>(std::abs(error)),
                shortText.c_str(), place);
}
