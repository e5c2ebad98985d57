/*
 * Pairs an eventfd, which wakes poll(), with an atomic flag for callers that only want to ask.
 */
#include "platform/sync/WakeEvent.h"

#include <cstdint>
#include <sys/eventfd.h>
#include <unistd.h>

namespace dvr {

WakeEvent::WakeEvent() : m_fd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

WakeEvent::~WakeEvent()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

void WakeEvent::signal()
{
    // Set before the write, so a thread woken through the descriptor already finds the flag true.
    m_signalled.store(true);
    const uint64_t one = 1;
    if (m_fd >= 0) {
        [[maybe_unused]] const ssize_t written = ::write(m_fd, &one, sizeof one);
    }
}

void WakeEvent::clear()
{
    uint64_t count = 0;
    if (m_fd >= 0) {
        // One read takes the counter back to 0, however many signals came.
        [[maybe_unused]] const ssize_t got = ::read(m_fd, &count, sizeof count);
    }
    m_signalled.store(false);
}

} // namespace dvr
