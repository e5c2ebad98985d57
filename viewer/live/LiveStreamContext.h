#pragma once
// The state the stream threads of one set of live channels share with their
// owner (LiveChannels). Who writes what:
//   timing, session, sinks, source, recorder, listener
//       - the owner, before the threads start; read-only while they run
//   shown flags, layout
//       - the owner (opening on the receiver thread, layouts on the UI thread);
//         the threads read them (atomics)
//   local settings (OSD, VIEWFRAME, FONTCOLOR)
//       - the owner on the UI thread at any time; the threads take a copy per
//         block (behind the settings mutex)

#include "viewer/live/LiveRecorder.h"
#include "viewer/live/LiveSession.h"
#include "viewer/live/LiveTiming.h"
#include "viewer/live/LiveVideoSink.h"

#include <array>
#include <atomic>
#include <mutex>
#include <string>

namespace dvr {

class LiveChannelsListener;
class LiveViewSource;

struct LiveLocalSettings {
    std::string osd = "3";       // OSD
    std::string viewFrame = "0"; // VIEWFRAME
    int fontColor = 0;           // FONTCOLOR as a number
};

struct LiveStreamContext {
    LiveTiming timing;
    LiveSession session;
    std::array<LiveVideoSink*, 17> sinks{}; // [1..16]
    LiveViewSource* source = nullptr;
    LiveRecorder* recorder = nullptr;
    LiveChannelsListener* listener = nullptr;

    std::array<std::atomic<bool>, 17> shown{}; // m_channelShown [1..16]
    std::atomic<int> layout{16};               // m_layout, carried in each caption

    LiveLocalSettings localSettings() const
    {
        std::lock_guard lock(settingsMutex);
        return settings;
    }
    void setLocalSettings(LiveLocalSettings value)
    {
        std::lock_guard lock(settingsMutex);
        settings = std::move(value);
    }

    bool isShown(int channel) const
    {
        return channel >= 1 && channel <= 16 && shown[static_cast<size_t>(channel)].load();
    }

private:
    mutable std::mutex settingsMutex;
    LiveLocalSettings settings;
};

} // namespace dvr
