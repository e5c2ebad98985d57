/*
 * Gives other threads copies of the connection's records, each taken under the mutex that guards
 * it, so a caller works on a snapshot that later replies don't change. No method here holds two of
 * these mutexes at once, which leaves no lock order to keep.
 */
#include "viewer/connection/ConnectionState.h"

namespace dvr {

UserRights ConnectionState::userRights() const
{
    std::lock_guard lock(m_recordMutex);
    return m_userRights;
}

DvrInfo ConnectionState::dvrInfo() const
{
    std::lock_guard lock(m_recordMutex);
    return m_dvrInfo;
}

bool ConnectionState::hasRight(UserRight right) const
{
    if (isAdmin())
        return true;
    std::lock_guard lock(m_recordMutex);
    switch (right) {
    case UserRight::Setup:
        return m_userRights.setupRight == 1;
    case UserRight::Search:
        return m_userRights.searchRight == 1;
    case UserRight::Ptz:
        return m_userRights.ptzRight == 1;
    }
    return false;
}

bool ConnectionState::channelHidden(int channel) const
{
    if (channel < 1 || channel > 16)
        return false;
    std::lock_guard lock(m_recordMutex);
    return m_userRights.channelHidden[static_cast<size_t>(channel - 1)] == 1;
}

DvrSettings ConnectionState::settings() const
{
    std::lock_guard lock(m_settingsMutex);
    return m_settings;
}

// The callback runs with the mutex held, which is not recursive: calling settings() or
// editSettings() from inside it would deadlock, and a slow one holds up the receiver's replies.
void ConnectionState::editSettings(const std::function<void(DvrSettings&)>& edit)
{
    std::lock_guard lock(m_settingsMutex);
    edit(m_settings);
}

HealthReport ConnectionState::health() const
{
    std::lock_guard lock(m_healthMutex);
    return m_health;
}

void ConnectionState::healthWindowClosed()
{
    // With the shown flag cleared, the next report can show the window again, unless
    // healthClosed() is set.
    m_healthReceived.store(false);
    m_healthShown.store(false);
}

uint8_t ConnectionState::eventIcon(int channel) const
{
    if (channel < 1 || channel > 16)
        return kIconNone;
    std::lock_guard lock(m_eventMutex);
    // Indexed by the channel number itself, unlike channelHidden, where channel 1 is at index 0.
    return m_eventIcons[static_cast<size_t>(channel)];
}

EventIcons ConnectionState::eventIcons() const
{
    std::lock_guard lock(m_eventMutex);
    return m_eventIcons;
}

void ConnectionState::clearEventIcons()
{
    std::lock_guard lock(m_eventMutex);
    m_eventIcons.fill(kIconNone);
}

} // namespace dvr
