/*
 * Counts per channel what the stream connections do and lets tests read or wait for it. Connection
 * threads write through the event methods, each of which takes the one mutex, updates a channel's
 * slot and, where a wait may depend on it, wakes the waiters. Readers take the same mutex and get
 * copies, so a result is a snapshot that later events don't change. The waits all go through
 * waitUntil(), which checks its condition again after each wake-up.
 */
#include "tests/recorder_sim/StreamLog.h"

namespace dvr::sim {

// Locks nothing itself, so callers must hold m_mutex. Channels 0, -1 or 17 land in slot 0 instead
// of outside the array.
const StreamLog::Channel& StreamLog::at(int channel) const
{
    return m_channels[channel >= 1 && channel <= 16 ? static_cast<size_t>(channel) : 0];
}

StreamLog::Channel& StreamLog::at(int channel)
{
    return m_channels[channel >= 1 && channel <= 16 ? static_cast<size_t>(channel) : 0];
}

void StreamLog::connectionOpened(int channel)
{
    {
        // The inner scope releases the mutex before the notification, so a woken waiter needn't
        // block on it again.
        std::lock_guard lock(m_mutex);
        ++at(channel).connections;
        ++at(channel).open;
    }
    m_changed.notify_all();
}

void StreamLog::connectionClosed(int channel)
{
    {
        std::lock_guard lock(m_mutex);
        --at(channel).open;
    }
    m_changed.notify_all();
}

void StreamLog::tokenReceived(int channel)
{
    {
        std::lock_guard lock(m_mutex);
        ++at(channel).tokens;
    }
    m_changed.notify_all();
}

void StreamLog::strayBytes(int channel, size_t count)
{
    // No notification here, since none of the waits looks at stray bytes.
    std::lock_guard lock(m_mutex);
    at(channel).stray += count;
}

void StreamLog::blockSent(int channel, const Bytes& block, bool keep)
{
    {
        std::lock_guard lock(m_mutex);
        Channel& c = at(channel);
        // Counted whether or not the bytes are kept, so blocksSent() can exceed the size of
        // sentBlocks().
        ++c.blocks;
        if (keep)
            c.sent.push_back(block);
    }
    m_changed.notify_all();
}

void StreamLog::playbackTokenReceived(int channel)
{
    {
        std::lock_guard lock(m_mutex);
        // The time is taken under the lock, so the stored times of a channel never run backwards.
        at(channel).playbackTokens.push_back(Clock::now());
    }
    m_changed.notify_all();
}

void StreamLog::playbackBlockSent(int channel, const Bytes& block, bool keep)
{
    {
        std::lock_guard lock(m_mutex);
        Channel& c = at(channel);
        ++c.playbackBlocks;
        if (keep)
            c.playbackSent.push_back(block);
    }
    m_changed.notify_all();
}

std::vector<StreamLog::Clock::time_point> StreamLog::playbackTokenTimes(int channel) const
{
    std::lock_guard lock(m_mutex);
    return at(channel).playbackTokens;
}

size_t StreamLog::playbackBlocksSent(int channel) const
{
    std::lock_guard lock(m_mutex);
    return at(channel).playbackBlocks;
}

std::vector<Bytes> StreamLog::sentPlaybackBlocks(int channel) const
{
    std::lock_guard lock(m_mutex);
    return at(channel).playbackSent;
}

bool StreamLog::waitForPlaybackTokens(int channel, size_t count,
                                      std::chrono::milliseconds limit) const
{
    return waitUntil(limit, [&] { return at(channel).playbackTokens.size() >= count; });
}

bool StreamLog::waitForPlaybackBlocksSent(int channel, size_t count,
                                          std::chrono::milliseconds limit) const
{
    return waitUntil(limit, [&] { return at(channel).playbackBlocks >= count; });
}

int StreamLog::connections(int channel) const
{
    std::lock_guard lock(m_mutex);
    return at(channel).connections;
}

int StreamLog::openConnections() const
{
    std::lock_guard lock(m_mutex);
    // The sum includes slot 0, so connections with an out-of-range channel number count too.
    int open = 0;
    for (const Channel& c : m_channels)
        open += c.open;
    return open;
}

int StreamLog::openConnections(int channel) const
{
    std::lock_guard lock(m_mutex);
    return at(channel).open;
}

size_t StreamLog::tokens(int channel) const
{
    std::lock_guard lock(m_mutex);
    return at(channel).tokens;
}

size_t StreamLog::strayBytes(int channel) const
{
    std::lock_guard lock(m_mutex);
    return at(channel).stray;
}

size_t StreamLog::blocksSent(int channel) const
{
    std::lock_guard lock(m_mutex);
    return at(channel).blocks;
}

std::vector<Bytes> StreamLog::sentBlocks(int channel) const
{
    std::lock_guard lock(m_mutex);
    return at(channel).sent;
}

bool StreamLog::waitUntil(std::chrono::milliseconds limit,
                          const std::function<bool()>& done) const
{
    std::unique_lock lock(m_mutex);
    // The condition is tested before sleeping, so one already met returns at once, and on timeout
    // its last result is returned. It runs with m_mutex held: it must use at() directly, as a
    // public getter would lock the mutex a second time.
    return m_changed.wait_for(lock, limit, done);
}

bool StreamLog::waitForConnections(int channel, int count, std::chrono::milliseconds limit) const
{
    // This total just grows, so `>=` can't miss a moment when it passed `count`.
    return waitUntil(limit, [&] { return at(channel).connections >= count; });
}

bool StreamLog::waitForOpenConnections(int count, std::chrono::milliseconds limit) const
{
    // Tests for equality because the number of open connections also falls, which allows waiting
    // for 0. A count reached just briefly can be missed between two wake-ups.
    return waitUntil(limit, [&] {
        int open = 0;
        for (const Channel& c : m_channels)
            open += c.open;
        return open == count;
    });
}

bool StreamLog::waitForTokens(int channel, size_t count, std::chrono::milliseconds limit) const
{
    return waitUntil(limit, [&] { return at(channel).tokens >= count; });
}

bool StreamLog::waitForBlocksSent(int channel, size_t count, std::chrono::milliseconds limit) const
{
    return waitUntil(limit, [&] { return at(channel).blocks >= count; });
}

} // namespace dvr::sim
