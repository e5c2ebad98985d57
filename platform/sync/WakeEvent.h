#pragma once
// An eventfd that a worker polls beside what it waits for (a socket, a sound
// device), so that its owner can end the wait at once from any thread. Once
// signalled it wakes every poll() on it and stays signalled until clear(),
// which the owner calls after it has joined the thread.

#include <atomic>

namespace dvr {

class WakeEvent {
public:
    WakeEvent();
    ~WakeEvent();
    WakeEvent(const WakeEvent&) = delete;
    WakeEvent& operator=(const WakeEvent&) = delete;

    bool valid() const { return m_fd >= 0; }
    int fd() const { return m_fd; }

    // Any thread.
    void signal();
    bool signalled() const { return m_signalled.load(); }

    // Only while no thread waits on it.
    void clear();

private:
    int m_fd = -1;
    std::atomic<bool> m_signalled{false};
};

} // namespace dvr
