/*
 * Moves interleaved frames to or from ALSA's default device, sleeping in poll() whenever the
 * device can take or give nothing. open() closes any earlier stream and lets configure() settle
 * the format and ring, whose size later sets the stall limit. write() and read() check the
 * direction and share transfer(), which turns to waitReady() when no frame moves and to recover()
 * when the stream breaks. Real failures go through fail(), which keeps their number in
 * m_lastError; the results stopped and notOpen leave that number alone.
 */
#include "platform/sound/PcmDevice.h"

#include <algorithm>
#include <alsa/asoundlib.h>
#include <cerrno>
#include <chrono>
#include <poll.h>
#include <vector>

namespace dvr::sound {

namespace {

// Recoveries in a row without a frame moving before a transfer gives up.
constexpr int kMaxRecoveries = 8;
// Tries to resume a suspended device (100 ms apart) before preparing it anew.
constexpr int kResumeTries = 10;
constexpr auto kResumePause = std::chrono::milliseconds(100);

// How long a device may take to accept or deliver one period before it counts
// as stalled: never less than two seconds, and well above its own timing.
std::chrono::milliseconds stallLimit(const PcmFormat& format, unsigned long bufferFrames)
{
    // A ring of 1600 frames at 8000 per second holds 200 ms; four times that is 800, so the
    // two-second floor applies. A ring of 8000 frames gives 4000 ms. The lower bound of 1 keeps a
    // zero rate from dividing by zero.
    const auto ringMs = static_cast<long long>(bufferFrames) * 1000 / std::max(1u, format.rate);
    return std::chrono::milliseconds(std::max<long long>(2000, 4 * ringMs));
}

snd_pcm_format_t alsaFormat(SampleFormat sample)
{
    return sample == SampleFormat::u8 ? SND_PCM_FORMAT_U8 : SND_PCM_FORMAT_S16_LE;
}

struct HwParamsFree {
    void operator()(snd_pcm_hw_params_t* params) const { snd_pcm_hw_params_free(params); }
};
struct SwParamsFree {
    void operator()(snd_pcm_sw_params_t* params) const { snd_pcm_sw_params_free(params); }
};

// Waits up to `pause` unless `wake` is signalled first; returns false when it was.
bool pauseUnlessWoken(const WakeEvent* wake, std::chrono::milliseconds pause)
{
    // With no usable event, poll() on no descriptors serves as a plain sleep.
    if (!wake || !wake->valid()) {
        ::poll(nullptr, 0, static_cast<int>(pause.count()));
        return true;
    }
    pollfd fd{wake->fd(), POLLIN, 0};
    ::poll(&fd, 1, static_cast<int>(pause.count()));
    // The event itself is asked, not poll()'s result, so a poll cut short by a signal counts as a
    // finished pause and not as a stop request.
    return !wake->signalled();
}

} // namespace

PcmBuffering playbackBuffering(unsigned rate)
{
    // A twentieth of a second: 8000 gives periods of 400 and a ring of 1600. Rates under 20 would
    // divide to zero, hence the minimum of one frame.
    const unsigned long period = std::max(1u, rate / 20);
    return {period, 4 * period};
}

void PcmDevice::PcmCloser::operator()(snd_pcm_t* pcm) const
{
    snd_pcm_close(pcm);
}

PcmDevice::~PcmDevice()
{
    close();
}

std::string PcmDevice::lastErrorText() const
{
    return m_lastError == 0 ? std::string() : std::string(snd_strerror(m_lastError));
}

SoundResult PcmDevice::fail(SoundResult result, int error)
{
    // A zero or positive number becomes -EIO, because 0 in m_lastError means that nothing failed.
    m_lastError = error < 0 ? error : -EIO;
    return result;
}

SoundResult PcmDevice::open(PcmStream stream, const PcmFormat& format,
                            const PcmBuffering& buffering)
{
    // Closing comes before the reset, so that an error from closing the previous stream is not
    // taken for one of this open.
    close();
    m_lastError = 0;
    m_stream = stream;
    m_format = format;
    if (format.channels == 0 || format.rate == 0)
        return fail(SoundResult::badFormat, -EINVAL);
    snd_pcm_t* pcm = nullptr;
    // Non-blocking mode also governs later transfers: they return -EAGAIN instead of sleeping,
    // which leaves the waiting to waitReady(), where a wake event can end it.
    const int opened = snd_pcm_open(&pcm, "default",
                                    stream == PcmStream::playback ? SND_PCM_STREAM_PLAYBACK
                                                                  : SND_PCM_STREAM_CAPTURE,
                                    SND_PCM_NONBLOCK);
    if (opened < 0)
        return fail(SoundResult::noDevice, opened);
    m_pcm.reset(pcm);
    const SoundResult configured = configure(buffering);
    if (configured != SoundResult::ok)
        m_pcm.reset();
    return configured;
}

SoundResult PcmDevice::configure(const PcmBuffering& buffering)
{
    snd_pcm_t* pcm = m_pcm.get();
    snd_pcm_hw_params_t* rawHw = nullptr;
    snd_pcm_sw_params_t* rawSw = nullptr;
    if (snd_pcm_hw_params_malloc(&rawHw) < 0 || snd_pcm_sw_params_malloc(&rawSw) < 0) {
        // The first allocation may have succeeded when the second fails, and the owning pointers
        // below do not exist yet, so it is freed by hand.
        snd_pcm_hw_params_free(rawHw);
        return fail(SoundResult::noDevice, -ENOMEM);
    }
    const std::unique_ptr<snd_pcm_hw_params_t, HwParamsFree> hw(rawHw);
    const std::unique_ptr<snd_pcm_sw_params_t, SwParamsFree> sw(rawSw);

    // Each call narrows the set of configurations left by the one before. The first error skips
    // the rest, so its number is the one reported.
    int error = snd_pcm_hw_params_any(pcm, hw.get());
    if (error >= 0)
        error = snd_pcm_hw_params_set_rate_resample(pcm, hw.get(), 1);
    if (error >= 0)
        error = snd_pcm_hw_params_set_access(pcm, hw.get(), SND_PCM_ACCESS_RW_INTERLEAVED);
    if (error >= 0)
        error = snd_pcm_hw_params_set_format(pcm, hw.get(), alsaFormat(m_format.sample));
    if (error >= 0)
        error = snd_pcm_hw_params_set_channels(pcm, hw.get(), m_format.channels);
    // The final 0 asks for exactly this rate, not a near one; resampling, allowed above, lets ALSA
    // meet it on hardware that runs at another.
    if (error >= 0)
        error = snd_pcm_hw_params_set_rate(pcm, hw.get(), m_format.rate, 0);
    snd_pcm_uframes_t period = std::max<unsigned long>(1, buffering.periodFrames);
    // The ring holds at least two periods, so one can be refilled while the other plays: a period
    // of 400 with a requested ring of 500 becomes 800.
    snd_pcm_uframes_t ring = std::max<unsigned long>(buffering.bufferFrames, 2 * period);
    int dir = 0;
    if (error >= 0)
        error = snd_pcm_hw_params_set_period_size_near(pcm, hw.get(), &period, &dir);
    if (error >= 0)
        error = snd_pcm_hw_params_set_buffer_size_near(pcm, hw.get(), &ring);
    if (error >= 0)
        error = snd_pcm_hw_params(pcm, hw.get());
    // The device may have settled on other sizes than those requested, so the real ones are read
    // back. The start threshold, the stall limit and startIfPrepared() depend on them.
    if (error >= 0)
        error = snd_pcm_hw_params_get_period_size(hw.get(), &period, &dir);
    if (error >= 0)
        error = snd_pcm_hw_params_get_buffer_size(hw.get(), &ring);
    if (error < 0)
        return fail(SoundResult::badFormat, error);
    m_periodFrames = period;
    m_bufferFrames = ring;

    // Playback begins once the ring is full, so a slow first refill does not
    // underrun at once; capture begins at start() (or the first read).
    error = snd_pcm_sw_params_current(pcm, sw.get());
    if (error >= 0)
        error = snd_pcm_sw_params_set_start_threshold(pcm, sw.get(),
                                                      m_stream == PcmStream::playback ? ring : 1);
    // poll() reports the device ready once a whole period can be moved, which avoids a wake-up for
    // every few frames.
    if (error >= 0)
        error = snd_pcm_sw_params_set_avail_min(pcm, sw.get(), period);
    if (error >= 0)
        error = snd_pcm_sw_params(pcm, sw.get());
    if (error < 0)
        return fail(SoundResult::badFormat, error);
    return SoundResult::ok;
}

SoundResult PcmDevice::start()
{
    if (!m_pcm)
        return SoundResult::notOpen;
    const int error = snd_pcm_start(m_pcm.get());
    return error < 0 ? fail(SoundResult::ioError, error) : SoundResult::ok;
}

SoundResult PcmDevice::write(const uint8_t* data, size_t frames, const WakeEvent* wake)
{
    if (m_stream != PcmStream::playback)
        return fail(SoundResult::ioError, -EBADFD);
    // transfer() only reads through the pointer in this direction.
    return transfer(const_cast<uint8_t*>(data), frames, wake);
}

SoundResult PcmDevice::read(uint8_t* data, size_t frames, const WakeEvent* wake)
{
    if (m_stream != PcmStream::capture)
        return fail(SoundResult::ioError, -EBADFD);
    return transfer(data, frames, wake);
}

SoundResult PcmDevice::transfer(uint8_t* data, size_t frames, const WakeEvent* wake)
{
    if (!m_pcm)
        return SoundResult::notOpen;
    const size_t frameBytes = m_format.frameBytes();
    int recoveries = 0;
    size_t done = 0;
    while (done < frames) {
        // Checked on every round, so a stop is noticed even while the device keeps accepting data.
        // Frames moved before it stay moved, and their count is not returned.
        if (wake && wake->signalled())
            return SoundResult::stopped;
        uint8_t* at = data + done * frameBytes;
        const snd_pcm_sframes_t moved = m_stream == PcmStream::playback
                                            ? snd_pcm_writei(m_pcm.get(), at, frames - done)
                                            : snd_pcm_readi(m_pcm.get(), at, frames - done);
        if (moved > 0) {
            done += static_cast<size_t>(moved);
            // Only moved frames clear the count; a successful recovery alone does not. Eight
            // recoveries without progress are allowed, and a ninth error in a row ends the
            // transfer.
            recoveries = 0;
            continue;
        }
        if (moved == 0 || moved == -EAGAIN) {
            const SoundResult waited = waitReady(wake);
            if (waited != SoundResult::ok)
                return waited;
            continue;
        }
        const int error = static_cast<int>(moved);
        if (error == -EPIPE || error == -ESTRPIPE || error == -EINTR) {
            if (++recoveries <= kMaxRecoveries && recover(error, wake))
                continue;
            // recover() also returns false when the event cut its pause short, which is a stop and
            // not a device error.
            if (wake && wake->signalled())
                return SoundResult::stopped;
        }
        return fail(SoundResult::ioError, error);
    }
    return SoundResult::ok;
}

bool PcmDevice::recover(int error, const WakeEvent* wake)
{
    // For an underrun or overrun this prepares the stream again, so playback must refill the ring
    // up to the start threshold before it is heard. The 1 keeps ALSA from printing a message.
    if (error != -ESTRPIPE)
        return snd_pcm_recover(m_pcm.get(), error, 1) >= 0;
    // Suspended: snd_pcm_recover() would wait for the resume without a limit.
    int resumed = -EAGAIN;
    // Only -EAGAIN, meaning the resume is still under way, is worth another try. Ten tries with
    // 100 ms pauses bound the wait to about a second.
    for (int i = 0; i < kResumeTries && resumed == -EAGAIN; ++i) {
        resumed = snd_pcm_resume(m_pcm.get());
        if (resumed == -EAGAIN && !pauseUnlessWoken(wake, kResumePause))
            return false;
    }
    // Covers a resume that ran out of tries as well as a device that cannot resume; preparing
    // restarts the stream from an empty ring.
    if (resumed < 0)
        resumed = snd_pcm_prepare(m_pcm.get());
    return resumed >= 0;
}

SoundResult PcmDevice::waitReady(const WakeEvent* wake)
{
    snd_pcm_t* pcm = m_pcm.get();
    const int count = snd_pcm_poll_descriptors_count(pcm);
    if (count <= 0)
        return fail(SoundResult::ioError, count < 0 ? count : -EIO);
    // One slot more than ALSA needs, for the wake event. It goes behind ALSA's descriptors, so the
    // first `filled` entries can be handed back to ALSA unchanged.
    std::vector<pollfd> fds(static_cast<size_t>(count) + 1);
    const int filled = snd_pcm_poll_descriptors(pcm, fds.data(), static_cast<unsigned>(count));
    if (filled < 0)
        return fail(SoundResult::ioError, filled);
    nfds_t used = static_cast<nfds_t>(filled);
    const bool wakeable = wake && wake->valid();
    if (wakeable)
        fds[used++] = {wake->fd(), POLLIN, 0};

    // Fixed once before the loop, so interrupted polls and empty wake-ups do not extend the limit.
    const auto deadline = std::chrono::steady_clock::now() + stallLimit(m_format, m_bufferFrames);
    for (;;) {
        // Rounded up, so that 0.4 ms left waits 1 ms instead of polling with zero. Below, the
        // floor of 0 matters because a negative timeout would make poll() wait forever.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        const int ready =
            ::poll(fds.data(), used, static_cast<int>(std::max<long long>(0, left.count())));
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            return fail(SoundResult::ioError, -errno);
        }
        // Looked at before the timeout and the device, so a stop request wins when several happen
        // together.
        if (wakeable && fds[used - 1].revents != 0)
            return SoundResult::stopped;
        if (ready == 0)
            return fail(SoundResult::ioError, -EIO); // the device stopped moving
        unsigned short revents = 0;
        // The raw events on a plugin's descriptors need not match the stream's direction, so ALSA
        // translates them.
        const int error = snd_pcm_poll_descriptors_revents(pcm, fds.data(),
                                                           static_cast<unsigned>(filled), &revents);
        if (error < 0)
            return fail(SoundResult::ioError, error);
        // Readiness, or an error state that the next transfer reports and recovers.
        if (revents != 0)
            return SoundResult::ok;
        // A plugin's own wake-up with nothing for us yet: wait on.
    }
}

void PcmDevice::startIfPrepared()
{
    snd_pcm_t* pcm = m_pcm.get();
    if (!pcm || m_stream != PcmStream::playback || snd_pcm_state(pcm) != SND_PCM_STATE_PREPARED)
        return;
    // Free space below the whole ring means that something is queued: 1500 free of 1600 leaves 100
    // frames to play. An empty ring is not started, as it would underrun at once.
    const snd_pcm_sframes_t room = snd_pcm_avail(pcm);
    if (room >= 0 && static_cast<unsigned long>(room) < m_bufferFrames)
        snd_pcm_start(pcm);
}

SoundResult PcmDevice::drain()
{
    if (!m_pcm)
        return SoundResult::notOpen;
    // In non-blocking mode snd_pcm_drain() would return -EAGAIN at once. The mode is switched back
    // afterwards, whatever the outcome, because transfer() relies on it. No wake event can end
    // this wait.
    snd_pcm_nonblock(m_pcm.get(), 0);
    const int error = snd_pcm_drain(m_pcm.get());
    snd_pcm_nonblock(m_pcm.get(), 1);
    // -EPIPE: the stream had already run dry, which is the end waited for.
    if (error < 0 && error != -EPIPE)
        return fail(SoundResult::ioError, error);
    return SoundResult::ok;
}

SoundResult PcmDevice::close()
{
    if (!m_pcm)
        return SoundResult::ok;
    snd_pcm_drop(m_pcm.get());
    // Ownership is released first, so the deleter does not close the handle a second time and the
    // result of closing can be reported.
    const int error = snd_pcm_close(m_pcm.release());
    return error < 0 ? fail(SoundResult::ioError, error) : SoundResult::ok;
}

} // namespace dvr::sound
