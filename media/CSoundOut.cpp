/*
 * Plays sound that the callback supplies. Start primes the blocks on the calling thread and queues
 * them in m_inFlight; Run then writes the front block to the device, lends it to the callback
 * through Refill and puts it at the back. The queue has no lock of its own, because it passes from
 * Start to the thread and, after the join, to Stop.
 */
#include "media/CSoundOut.h"

#include "media/ShowWarning.h"

#include <algorithm>
#include <new>
#include <pthread.h>

using dvr::sound::SoundResult;

CSoundOut::~CSoundOut()
{
    Stop();
}

bool CSoundOut::Refill(const Session& session, Block& block)
{
    CBuffer buffer(block.data.get(), session.bufferBytes);
    session.callback(&buffer, session.user);
    // Cut to the allocation, so that Run never reads past the block. A negative length passes
    // through and counts as out of circulation.
    block.length = std::min(buffer.GetLength(), session.bufferBytes);
    return block.length > 0;
}

bool CSoundOut::Start(const WAVEFORMATEX* format)
{
    const std::lock_guard lock(m_controlMutex);
    Session session;
    if (!BeginSession(format, session, "in start()"))
        return false;
    const SoundResult opened = m_device.open(dvr::sound::PcmStream::playback, session.pcm,
                                             dvr::sound::playbackBuffering(session.pcm.rate));
    if (opened != SoundResult::ok) {
        ReportDeviceError("in start()");
        return false;
    }
    // Set before priming, so IsStarted() is already true while the callback fills the first
    // blocks.
    m_started = true;

    for (int i = 0; i < kBuffers; ++i) {
        Block block;
        block.data.reset(new (std::nothrow) uint8_t[static_cast<size_t>(session.bufferBytes)]);
        if (!block.data) {
            ShowWarning("Out of memory!");
            continue;
        }
        CBuffer buffer(block.data.get(), session.bufferBytes);
        // Any result but 1 drops this block for the whole run. If all are dropped, the thread
        // finds an empty queue and ends, yet the object stays started.
        if (session.callback(&buffer, session.user) != 1)
            continue;
        // A primed length of 0 still queues: the buffer comes straight back to
        // the callback, which then decides again.
        block.length = std::clamp(buffer.GetLength(), 0, session.bufferBytes);
        m_inFlight.push_back(std::move(block));
    }
    m_thread = std::thread(&CSoundOut::Run, this, session);
    return true;
}

void CSoundOut::Run(Session session)
{
    pthread_setname_np(pthread_self(), "sound-out");
    const size_t frameBytes = session.pcm.frameBytes();
    while (!m_inFlight.empty() && !m_wake.signalled()) {
        Block& block = m_inFlight.front();
        // Only whole frames are written: with 4-byte frames, a length of 10 plays 2 frames and
        // leaves out the last 2 bytes.
        const size_t frames = static_cast<size_t>(block.length) / frameBytes;
        const SoundResult written = m_device.write(block.data.get(), frames, &m_wake);
        if (written == SoundResult::stopped)
            return;
        if (written != SoundResult::ok) {
            ReportDeviceError("in AddOutputBufferToQueue()");
            return;
        }
        // Moved out before pop_front, which destroys the element that `block` refers to.
        Block done = std::move(block);
        m_inFlight.pop_front();
        if (Refill(session, done) && !m_wake.signalled())
            m_inFlight.push_back(std::move(done));
    }
    // Every buffer has left circulation: let what the device holds be heard,
    // even when it is less than the amount that starts it by itself.
    if (!m_wake.signalled())
        m_device.startIfPrepared();
}

void CSoundOut::Stop()
{
    const std::lock_guard lock(m_controlMutex);
    SoundResult closed = SoundResult::ok;
    if (!EndSession(closed))
        return;
    // Safe to touch only now that EndSession has joined the thread; blocks left here would be
    // played by the next Start.
    m_inFlight.clear();
    if (closed != SoundResult::ok)
        ReportDeviceError("in stop()");
}
