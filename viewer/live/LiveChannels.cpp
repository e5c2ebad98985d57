/*
 * Opens one stream per channel in sequence, passes layout changes on to the running streams and
 * takes them all down again. m_streamsMutex covers the stream slots and m_stopping; the shown
 * flags and the layout number are atomics in the shared context, so stream threads can read them
 * without that lock. Stop only raises flags, Join empties the slots and waits for the threads, and
 * OpenChannels begins with a Join so that it starts from empty slots.
 */
#include "viewer/live/LiveChannels.h"

#include "viewer/protocol/ClientCommands.h"

#include <algorithm>

namespace dvr {

namespace {

bool validChannel(int channel)
{
    return channel >= 1 && channel <= 16;
}

} // namespace

LiveChannels::LiveChannels(LiveTiming timing)
{
    m_context.timing = timing;
}

LiveChannels::~LiveChannels()
{
    Stop();
    Join();
}

void LiveChannels::setSink(int channel, LiveVideoSink* sink)
{
    if (validChannel(channel))
        m_context.sinks[static_cast<size_t>(channel)] = sink;
}

void LiveChannels::setViewSource(LiveViewSource* source)
{
    m_context.source = source;
}

void LiveChannels::setRecorder(LiveRecorder* recorder)
{
    m_context.recorder = recorder;
}

void LiveChannels::setListener(LiveChannelsListener* listener)
{
    m_context.listener = listener;
}

void LiveChannels::setControlSender(ControlSender sender)
{
    m_sendControl = std::move(sender);
}

void LiveChannels::setLocalSettings(const IniSettings& settings)
{
    m_context.setLocalSettings({settings.osdMode, settings.viewFrame, settings.fontColor});
}

void LiveChannels::sendControl(const Message& message)
{
    if (m_sendControl)
        m_sendControl(message);
}

LiveStream* LiveChannels::stream(int channel) const
{
    return validChannel(channel) ? m_streams[static_cast<size_t>(channel)].get() : nullptr;
}

bool LiveChannels::waitGap(const std::function<bool()>& cancelled)
{
    // Sliced, so that a cancel of the owner's is seen within a few milliseconds.
    constexpr std::chrono::milliseconds kSlice{20};
    // A fixed deadline keeps early wake-ups from stretching the gap. With a gap of 50 ms and no
    // wake-up the waits are about 20, 20 and 10 ms. The wait releases the lock, so Stop and the
    // state queries can get in meanwhile.
    const auto until = std::chrono::steady_clock::now() + m_context.timing.channelOpenGap;
    std::unique_lock lock(m_streamsMutex);
    while (!m_stopping && !(cancelled && cancelled())) {
        const auto now = std::chrono::steady_clock::now();
        if (now >= until)
            return true;
        m_stopWake.wait_for(lock, std::min<std::chrono::steady_clock::duration>(until - now, kSlice));
    }
    return false;
}

LiveOpenResult LiveChannels::OpenChannels(const LiveSession& session, const Connector& connect,
                                             const std::function<bool()>& cancelled)
{
    // Must come before m_stopping is cleared below, because Join itself leaves it true.
    Join(); // whatever a previous connection left
    {
        // The threads that read the session start after this; ApplyLayout reads
        // it under the same lock.
        std::lock_guard lock(m_streamsMutex);
        m_stopping = false;
        m_context.session = session;
    }
    // The slot arrays have indexes 0..16 with 0 unused, so a count beyond 16 must not reach them.
    const int n = std::clamp(session.channelCount, 0, 16);
    for (int c = 1; c <= n; ++c)
        m_context.shown[static_cast<size_t>(c)].store(true);

    auto log = [this](const char* text) {
        if (m_context.listener)
            m_context.listener->writeEventLog(text);
    };
    for (int c = 1; c <= n; ++c) {
        {
            std::lock_guard lock(m_streamsMutex);
            if (m_stopping || (cancelled && cancelled()))
                return {c};
        }
        // Called without the lock: connecting may block, and Stop needs the mutex to get through.
        net::TcpSocket* socket = connect ? connect(c) : nullptr;
        if (!socket) {
            log(kStreamSocketError);
            return {c};
        }
        socket->setReceiveBufferSize(m_context.timing.streamReceiveBuffer);
        LiveStream* started = nullptr;
        {
            std::lock_guard lock(m_streamsMutex);
            // Stop may have run during the connect. Checking and filling the slot under one lock
            // means a stream is either never started or is already in m_streams when Stop walks
            // it.
            if (m_stopping)
                return {c};
            auto& slot = m_streams[static_cast<size_t>(c)];
            slot = std::make_unique<LiveStream>(c, *socket, m_context);
            slot->start();
            started = slot.get();
        }
        if (!waitGap(cancelled))
            return {c};
        // The flags are read after the gap, since a layout change may have hidden the channel
        // meanwhile. Such a channel keeps its connection and thread and is asked for a block once
        // ApplyLayout lists it.
        if (m_context.isShown(c) && !session.hidden(c) && !started->requestBlock()) {
            log(kStreamSocketSendError);
            return {c};
        }
    }
    return {};
}

void LiveChannels::SendViewFrameFlag(bool connected)
{
    if (connected)
        sendControl(viewFullFrameCommand(m_context.localSettings().viewFrame));
}

void LiveChannels::ApplyLayout(const LayoutOutcome& outcome)
{
    if (!outcome.applied())
        return;
    m_context.layout.store(outcome.layout);
    // Stored before the block requests below, so that a requested block meets the flags of the new
    // layout.
    for (int c = 1; c <= 16; ++c)
        m_context.shown[static_cast<size_t>(c)].store(outcome.shown[static_cast<size_t>(c)]);
    {
        std::lock_guard lock(m_streamsMutex);
        for (const int c : outcome.tokenChannels) {
            LiveStream* s = stream(c);
            if (s && !m_context.session.hidden(c) && !s->finished())
                s->requestBlock();
        }
    }
    // Sent after the lock is released, so a slow control socket does not hold up the opening or
    // the state queries.
    for (const Message& message : outcome.controlMessages)
        sendControl(message);
}

void LiveChannels::Stop()
{
    for (int c = 1; c <= 16; ++c)
        m_context.shown[static_cast<size_t>(c)].store(false);
    std::lock_guard lock(m_streamsMutex);
    // Set under the mutex that waitGap holds while it tests the flag, so the notification cannot
    // fall between its test and its wait.
    m_stopping = true;
    for (const auto& s : m_streams) {
        if (s)
            s->requestStop();
    }
    m_stopWake.notify_all();
}

void LiveChannels::Join()
{
    std::array<std::unique_ptr<LiveStream>, 17> streams;
    {
        std::lock_guard lock(m_streamsMutex);
        m_stopping = true;
        // Moving the streams out lets the joins below run without the mutex; holding it could
        // deadlock with a stream thread whose callback queries the state. The objects are
        // destroyed when this function returns, after their threads have ended.
        streams.swap(m_streams);
    }
    m_stopWake.notify_all();
    // Every stream is told to stop before the first join, so the threads wind down side by side
    // instead of one after another.
    for (const auto& s : streams) {
        if (s) {
            s->requestStop();
            s->shutdown();
        }
    }
    for (const auto& s : streams) {
        if (s)
            s->join();
    }
}

int LiveChannels::runningStreams() const
{
    std::lock_guard lock(m_streamsMutex);
    return static_cast<int>(std::count_if(m_streams.begin(), m_streams.end(), [](const auto& s) {
        return s && !s->finished();
    }));
}

bool LiveChannels::streamRunning(int channel) const
{
    std::lock_guard lock(m_streamsMutex);
    const LiveStream* s = stream(channel);
    return s && !s->finished();
}

StreamEnd LiveChannels::streamEnd(int channel) const
{
    std::lock_guard lock(m_streamsMutex);
    const LiveStream* s = stream(channel);
    // The reason counts only once the thread has finished. After Join the slot is empty and the
    // answer is Stopped again, whatever ended the stream.
    return s && s->finished() ? s->endReason() : StreamEnd::Stopped;
}

} // namespace dvr
