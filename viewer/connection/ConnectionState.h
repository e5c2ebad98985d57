#pragma once
// What the main window's recorder connection knows and the window, its dialogs
// and the stream threads read: the connection flags, the login results, the
// settings mirror, the health report and the event icons. The alarm and
// motion pop-ups (EventPopups) and the log text with the log view's shown flag
// (LogViewState) are the window's own: the receiver posts values to it.
//
// Every field is either atomic or behind a mutex; the accessors hand out
// copies. Who writes what:
//   connection flags (connecting, connected, liveOpen), isAdmin, channel counts,
//   model, firmware number, logout time, UserRights, DvrInfo
//       - RecorderConnection: Connect/Reconnect/Disconnect on the UI thread, the
//         login chain on the receiver thread
//   DvrSettings     - receiver (replies), UI thread (the setup pages: editSettings)
//   setup complete, answer pending, health
//       - receiver sets; UI thread takes or clears
//   event icons
//       - receiver sets; UI thread clears (one-channel layout)
//   searching, health shown/received/closed
//       - UI thread; the receiver reads them (and sets the shown flag)
// Texts from the recorder (version texts) are plain text.

#include "viewer/connection/DispatchRules.h"
#include "viewer/protocol/DvrInfo.h"
#include "viewer/protocol/DvrSettings.h"
#include "viewer/protocol/HealthReport.h"
#include "viewer/protocol/UserRights.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

namespace dvr {

enum class UserRight { Setup, Search, Ptz };

class ConnectionState {
public:
    // --- connection flags ---
    bool connecting() const { return m_connecting.load(); }
    bool connected() const { return m_connected.load(); }
    // The live view has opened: events are handled from then on.
    bool liveOpen() const { return m_liveOpen.load(); }
    bool isAdmin() const { return m_isAdmin.load(); }
    // The remote search owns the recorder (set by the window around it).
    bool searching() const { return m_searching.load(); }
    void setSearching(bool on) { m_searching.store(on); }

    // --- login results ---
    // Channels of the recorder: 4, 8 or 16 once known (the layout and Disconnect use it).
    int channelCount() const { return m_channelCount.load(); }
    // The copy that the receiver's event handling and the stream threads use:
    // 0 from the information request until the reply has been accepted.
    int sharedChannelCount() const { return m_sharedChannelCount.load(); }
    uint32_t dvrModel() const { return m_dvrModel.load(); }
    // Firmware number from the version text (e.g. 157); stream time stamps are
    // UTC from 157 on.
    int32_t dvrVersion() const { return m_dvrVersion.load(); }
    // Inactivity time of the user in milliseconds; 0: none.
    int32_t logoutTime() const { return m_logoutTime.load(); }
    UserRights userRights() const;
    DvrInfo dvrInfo() const;
    // The administrator has every right; another user the rights byte 1.
    bool hasRight(UserRight right) const;
    // Channel c (1..16) is hidden from this user.
    bool channelHidden(int channel) const;

    // --- settings mirror ---
    DvrSettings settings() const;
    // Runs `edit` on the mirror under its lock (UI thread: the setup pages).
    void editSettings(const std::function<void(DvrSettings&)>& edit);
    // The recorder reported its administrator password block on this
    // connection (the mirror may hold another recorder's otherwise).
    bool adminPasswordReported() const { return m_adminPasswordReported.load(); }

    // --- setup and set-group answers ---
    // The settings asked for by REMOTE_SETUP have all arrived; clears the flag.
    bool takeSetupComplete() { return m_setupComplete.exchange(false); }
    bool answerPending() const { return m_answerPending.load(); }
    void setAnswerPending(bool pending) { m_answerPending.store(pending); }

    // --- health report ---
    HealthReport health() const;
    bool healthReceived() const { return m_healthReceived.load(); }
    void clearHealthReceived() { m_healthReceived.store(false); }
    bool healthShown() const { return m_healthShown.load(); }
    // The health window was closed: clears the received and shown flags.
    void healthWindowClosed();
    // CLOSE was pressed and HEALTH not since: a report that comes meanwhile
    // (asked for before CLOSE) is kept but does not show the window.
    bool healthClosed() const { return m_healthClosed.load(); }
    void setHealthClosed(bool closed) { m_healthClosed.store(closed); }

    // --- events ---
    // Icon code of channel c (1..16): 0 none, 1 alarm, 2 motion, 3 both.
    uint8_t eventIcon(int channel) const;
    EventIcons eventIcons() const;
    void clearEventIcons();

private:
    friend class RecorderConnection;
    friend class ControlReceiver;

    // Connection flags: RecorderConnection and its receiver.
    std::atomic<bool> m_connecting{false};
    std::atomic<bool> m_connected{false};
    std::atomic<bool> m_liveOpen{false};
    std::atomic<bool> m_isAdmin{false};
    std::atomic<bool> m_searching{false}; // UI thread

    // Login chain (receiver thread; m_logoutTime also cleared at its start).
    std::atomic<int> m_channelCount{0};
    std::atomic<int> m_sharedChannelCount{0};
    std::atomic<uint32_t> m_dvrModel{0};
    std::atomic<int32_t> m_dvrVersion{0};
    std::atomic<int32_t> m_logoutTime{0};

    mutable std::mutex m_recordMutex; // guards m_userRights and m_dvrInfo
    UserRights m_userRights;
    DvrInfo m_dvrInfo;

    mutable std::mutex m_settingsMutex; // guards m_settings
    DvrSettings m_settings;
    std::atomic<bool> m_adminPasswordReported{false}; // receiver sets, a new connection clears

    std::atomic<bool> m_setupRequested{false}; // UI sets with the request, receiver takes
    std::atomic<bool> m_setupComplete{false};
    std::atomic<bool> m_answerPending{false};

    mutable std::mutex m_healthMutex; // guards m_health
    HealthReport m_health;
    std::atomic<bool> m_healthReceived{false};
    std::atomic<bool> m_healthShown{false};
    std::atomic<bool> m_healthClosed{false}; // UI thread sets and clears, receiver reads

    mutable std::mutex m_eventMutex; // guards m_eventIcons
    EventIcons m_eventIcons{};
};

} // namespace dvr
