/*
 * Keeps a growing record of messages, answered groups, text lines and connection states behind one
 * mutex, so that connection threads can write while tests read. Writers change the state under the
 * lock and then wake the waiters. Readers get copies, so their results stay valid while the log
 * grows. The waits share one helper that tests a condition under the same mutex until it holds or
 * the time runs out.
 */
#include "tests/recorder_sim/MessageLog.h"

#include <algorithm>

namespace dvr::sim {

void MessageLog::record(ReceivedMessage message)
{
    {
        std::lock_guard lock(m_mutex);
        m_messages.push_back(std::move(message));
    }
    // Notifying after the lock is released spares a woken waiter from blocking at once on the
    // mutex. Without the call a waiter would notice the message only at its time limit.
    m_changed.notify_all();
}

// The closed checks treat 1 to m_accepted as the numbers used so far, so connections must be
// numbered from 1 without gaps.
void MessageLog::connectionOpened(int connection)
{
    {
        std::lock_guard lock(m_mutex);
        ++m_accepted;
        m_open.insert(connection);
    }
    m_changed.notify_all();
}

void MessageLog::connectionClosed(int connection)
{
    {
        std::lock_guard lock(m_mutex);
        m_open.erase(connection);
        m_loggedIn.erase(connection);
    }
    m_changed.notify_all();
}

void MessageLog::loginAccepted(int connection)
{
    {
        std::lock_guard lock(m_mutex);
        ++m_logins;
        // A login reported after its connection closed still counts as a login, but must not leave
        // an entry in m_loggedIn that no later close would remove.
        if (m_open.count(connection) != 0) {
            m_loggedIn.insert(connection);
        }
    }
    m_changed.notify_all();
}

std::vector<ReceivedMessage> MessageLog::messages() const
{
    std::lock_guard lock(m_mutex);
    return m_messages;
}

void MessageLog::groupAnswered(AnsweredGroup group)
{
    {
        std::lock_guard lock(m_mutex);
        m_groups.push_back(std::move(group));
    }
    m_changed.notify_all();
}

void MessageLog::note(std::string line)
{
    {
        std::lock_guard lock(m_mutex);
        m_lines.push_back(std::move(line));
    }
    m_changed.notify_all();
}

std::vector<std::string> MessageLog::lines() const
{
    std::lock_guard lock(m_mutex);
    return m_lines;
}

size_t MessageLog::lineCount() const
{
    std::lock_guard lock(m_mutex);
    return m_lines.size();
}

bool MessageLog::waitForLine(const std::string& line, std::chrono::milliseconds limit,
                             size_t from) const
{
    return waitUntil(limit, [&] {
        // A `from` beyond the end must be caught before the iterator is formed. It means that no
        // such line has arrived yet, so the wait goes on.
        return from < m_lines.size() &&
               std::find(m_lines.begin() + static_cast<std::ptrdiff_t>(from), m_lines.end(),
                         line) != m_lines.end();
    });
}

std::vector<AnsweredGroup> MessageLog::answeredGroups() const
{
    std::lock_guard lock(m_mutex);
    return m_groups;
}

size_t MessageLog::size() const
{
    std::lock_guard lock(m_mutex);
    return m_messages.size();
}

size_t MessageLog::count(uint32_t code) const
{
    std::lock_guard lock(m_mutex);
    return countLocked(code, 0);
}

int MessageLog::accepted() const
{
    std::lock_guard lock(m_mutex);
    return m_accepted;
}

int MessageLog::openNow() const
{
    std::lock_guard lock(m_mutex);
    return static_cast<int>(m_open.size());
}

int MessageLog::loggedInNow() const
{
    std::lock_guard lock(m_mutex);
    return static_cast<int>(m_loggedIn.size());
}

bool MessageLog::closed(int connection) const
{
    std::lock_guard lock(m_mutex);
    // A number not yet accepted is not closed, merely unknown. With two accepted, asking about 3
    // gives false.
    return connection >= 1 && connection <= m_accepted && m_open.count(connection) == 0;
}

std::optional<ReceivedMessage> MessageLog::waitFor(uint32_t code, std::chrono::milliseconds limit,
                                                   size_t from) const
{
    // The match is copied while the predicate holds the lock, since m_messages may reallocate as
    // soon as it is released.
    std::optional<ReceivedMessage> found;
    waitUntil(limit, [&] {
        for (size_t i = from; i < m_messages.size(); ++i) {
            if (m_messages[i].code == code) {
                found = m_messages[i];
                return true;
            }
        }
        return false;
    });
    return found;
}

bool MessageLog::waitForCount(uint32_t code, size_t count, std::chrono::milliseconds limit,
                              size_t from) const
{
    return waitUntil(limit, [&] { return countLocked(code, from) >= count; });
}

bool MessageLog::waitForAccepted(int count, std::chrono::milliseconds limit) const
{
    return waitUntil(limit, [&] { return m_accepted >= count; });
}

bool MessageLog::waitForLogins(int count, std::chrono::milliseconds limit) const
{
    return waitUntil(limit, [&] { return m_logins >= count; });
}

bool MessageLog::waitForClosed(int connection, std::chrono::milliseconds limit) const
{
    return waitUntil(limit, [&] {
        // Repeats the test of closed() instead of calling it, because that would lock m_mutex a
        // second time.
        return connection >= 1 && connection <= m_accepted && m_open.count(connection) == 0;
    });
}

// `done` runs with m_mutex held, so it may read the members but must not call the public methods,
// which lock the mutex themselves. It is tested before the first sleep, so a condition already met
// returns at once; on timeout the result is its final value.
bool MessageLog::waitUntil(std::chrono::milliseconds limit, const std::function<bool()>& done) const
{
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, limit, done);
}

// The caller must hold m_mutex. A `from` at or past the end counts as zero messages.
size_t MessageLog::countLocked(uint32_t code, size_t from) const
{
    if (from >= m_messages.size()) {
        return 0;
    }
    return static_cast<size_t>(
        std::count_if(m_messages.begin() + static_cast<std::ptrdiff_t>(from), m_messages.end(),
                      [code](const ReceivedMessage& m) { return m.code == code; }));
}

} // namespace dvr::sim
