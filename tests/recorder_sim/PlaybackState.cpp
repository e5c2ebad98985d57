/*
 * Tracks one playback session and decides when a download has ended. The control side changes the
 * session under the mutex, while stream connections report channels that join, pass the end or
 * leave. Reports carry a generation number, so those from an earlier session are dropped. The end
 * handler runs after the lock is released.
 */
#include "tests/recorder_sim/PlaybackState.h"

#include <algorithm>

namespace dvr::sim {

PlaybackState::Session PlaybackState::current() const
{
    std::lock_guard lock(m_mutex);
    return m_session;
}

void PlaybackState::start(int connection, uint32_t startSeconds, std::set<int> open)
{
    std::lock_guard lock(m_mutex);
    ++m_session.generation;
    m_session.active = true;
    m_session.startSeconds = startSeconds;
    m_session.endSeconds.reset();
    m_session.connection = connection;
    m_open = std::move(open);
    m_joined.clear();
    m_passed.clear();
    m_endReported = false;
}

void PlaybackState::setEnd(uint32_t endSeconds)
{
    std::lock_guard lock(m_mutex);
    // The generation stays the same, so streams already under way are not restarted.
    m_session.endSeconds = endSeconds;
}

void PlaybackState::stop()
{
    std::lock_guard lock(m_mutex);
    ++m_session.generation;
    m_session.active = false;
    m_session.endSeconds.reset();
}

void PlaybackState::joined(int channel, uint64_t generation)
{
    std::lock_guard lock(m_mutex);
    if (generation == m_session.generation)
        m_joined.insert(channel);
}

void PlaybackState::passedEnd(int channel, uint64_t generation)
{
    std::function<void(int)> handler;
    int connection = 0;
    {
        std::lock_guard lock(m_mutex);
        if (generation != m_session.generation || m_endReported)
            return;
        m_passed.insert(channel);
        if (!endDue())
            return;
        // The handler is copied out and called without the lock, so it may call back into this
        // object without deadlock.
        handler = m_onEnd;
        connection = m_session.connection;
    }
    if (handler)
        handler(connection);
}

void PlaybackState::left(int channel)
{
    std::function<void(int)> handler;
    int connection = 0;
    {
        std::lock_guard lock(m_mutex);
        m_open.erase(channel);
        m_joined.erase(channel);
        // A channel leaving can complete the download: with 1 and 2 open and 1 past the end, the
        // departure of 2 leaves only 1 to wait for. At least one channel must have passed, or
        // departures alone would report an end.
        if (!m_session.active || !m_session.endSeconds || m_passed.empty() || !endDue())
            return;
        handler = m_onEnd;
        connection = m_session.connection;
    }
    if (handler)
        handler(connection);
}

bool PlaybackState::endDue()
{
    if (m_endReported)
        return false;
    const std::set<int>& taking = m_open.empty() ? m_joined : m_open;
    // std::includes needs sorted ranges, which std::set provides.
    if (!std::includes(m_passed.begin(), m_passed.end(), taking.begin(), taking.end()))
        return false;
    m_endReported = true;
    m_endReportedAt = Clock::now();
    return true;
}

std::optional<PlaybackState::Clock::time_point> PlaybackState::endReportedAt(
    uint64_t generation) const
{
    std::lock_guard lock(m_mutex);
    if (generation != m_session.generation || !m_endReported)
        return std::nullopt;
    return m_endReportedAt;
}

void PlaybackState::setEndHandler(std::function<void(int connection)> handler)
{
    std::lock_guard lock(m_mutex);
    m_onEnd = std::move(handler);
}

} // namespace dvr::sim
