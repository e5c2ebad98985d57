#pragma once
// Stand-ins for the search window around a RemoteSearchSession: panes that
// tell which channel picture each put carried, a listener that keeps what it
// hears, and the set-up of a session against the simulated recorder.

#include "tests/fixtures/TestSupport.h"
#include "tests/fixtures/YuvPicture.h"
#include "tests/recorder_sim/RecorderSim.h"
#include "viewer/connection/EventLog.h"
#include "viewer/protocol/PasswordBlock.h"
#include "viewer/search/core/RemoteSearchSession.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace dvr::searchtest {

using namespace std::chrono_literals;

// A pane: for each picture put, the channel index whose fixture picture it
// equals (-1 for none), and every caption presented.
class PictureSink : public LiveVideoSink {
public:
    PictureSink(int width, int height)
    {
        for (int i = 0; i < 16; ++i)
            m_candidates.push_back(test::makeChannelPicture(i, width, height));
    }

    void PutFrame(const LivePicture& p) override
    {
        int match = -1;
        for (size_t i = 0; i < m_candidates.size() && match < 0; ++i)
            if (equals(p, m_candidates[i]))
                match = static_cast<int>(i);
        std::lock_guard lock(m_mutex);
        m_pictures.push_back(match);
        m_lastWidth = p.width;
    }
    void Present(const ChildOsd& osd) override
    {
        std::lock_guard lock(m_mutex);
        m_captions.push_back(osd);
    }
    void ShowNoSignal() override
    {
        std::lock_guard lock(m_mutex);
        ++m_noSignals;
    }

    std::vector<int> pictures() const
    {
        std::lock_guard lock(m_mutex);
        return m_pictures;
    }
    std::vector<ChildOsd> captions() const
    {
        std::lock_guard lock(m_mutex);
        return m_captions;
    }
    int noSignals() const
    {
        std::lock_guard lock(m_mutex);
        return m_noSignals;
    }

private:
    static bool equals(const LivePicture& p, const test::YuvPicture& want)
    {
        if (p.width != want.width || p.height != want.height)
            return false;
        for (int r = 0; r < p.height; ++r)
            if (std::memcmp(p.planes[0] + r * p.strides[0], &want.y[static_cast<size_t>(r) * p.width],
                            static_cast<size_t>(p.width)) != 0)
                return false;
        return true;
    }

    std::vector<test::YuvPicture> m_candidates;
    mutable std::mutex m_mutex;
    std::vector<int> m_pictures;
    std::vector<ChildOsd> m_captions;
    int m_noSignals = 0;
    int m_lastWidth = 0;
};

// Keeps every call as a word, with the bodies and infos it carried.
class RecordingListener : public RemoteSearchListener {
public:
    void channelsOpened(const SearchSessionInfo& info) override
    {
        add("opened", [&] { m_info = info; });
        if (whenOpened)
            whenOpened();
    }
    void channelOpenFailed(int channel, SearchConnectFailure) override
    {
        add("openFailed " + std::to_string(channel));
    }
    void daySearchSent(SearchDate date) override
    {
        if (whenDaySearch)
            whenDaySearch();
        add("daySearch " + std::to_string(date.year) + "-" + std::to_string(date.month) + "-" +
            std::to_string(date.day));
    }
    void dayMapArrived(std::vector<uint8_t> body) override
    {
        add("dayMap", [&] {
            m_dayMaps.push_back(body);
            m_dayMap = std::move(body);
        });
    }
    void searchHoursArrived(std::vector<uint8_t>) override { add("hours"); }
    void searchMinutesArrived(std::vector<uint8_t>) override { add("minutes"); }
    void playbackStartFailed() override { add("startFailed"); }
    void downloadEnded() override { add("downloadEnded"); }
    void showSingleChannel() override { add("single"); }
    void downloadWriteFailed(int channel, const std::string&) override
    {
        add("writeFailed " + std::to_string(channel));
    }
    void eventLogFailed() override { add("logFailed"); }
    void downloadIncomplete(std::vector<int> channels) override
    {
        std::string event = "incomplete";
        for (const int c : channels)
            event += " " + std::to_string(c);
        add(event);
    }
    void controlConnectionLost() override { add("controlLost"); }

    std::vector<std::string> events() const
    {
        std::lock_guard lock(m_mutex);
        return m_events;
    }
    size_t count(const std::string& event) const
    {
        const auto all = events();
        return static_cast<size_t>(std::count(all.begin(), all.end(), event));
    }
    bool waitFor(const std::string& event, size_t times = 1,
                 std::chrono::milliseconds limit = 20s) const
    {
        return test::waitFor([&] { return count(event) >= times; }, limit);
    }
    SearchSessionInfo info() const
    {
        std::lock_guard lock(m_mutex);
        return m_info;
    }
    std::vector<uint8_t> dayMap() const
    {
        std::lock_guard lock(m_mutex);
        return m_dayMap;
    }
    // Every day map body, in the order of arrival.
    std::vector<std::vector<uint8_t>> dayMaps() const
    {
        std::lock_guard lock(m_mutex);
        return m_dayMaps;
    }

    // Called on the session's thread at the end of channelsOpened and at the
    // start of daySearchSent (before the call is kept, as a window's thread
    // held up before it posts); set while no session thread reports.
    std::function<void()> whenOpened;
    std::function<void()> whenDaySearch;

private:
    template <class F = void (*)()> void add(const std::string& event, F&& keep = [] {})
    {
        std::lock_guard lock(m_mutex);
        keep();
        m_events.push_back(event);
    }

    mutable std::mutex m_mutex;
    std::vector<std::string> m_events;
    SearchSessionInfo m_info;
    std::vector<uint8_t> m_dayMap;
    std::vector<std::vector<uint8_t>> m_dayMaps;
};

// What a login copies from the main window, for an account of the simulator.
inline SearchLogin loginFor(const sim::RecorderSim& sim, const std::string& user,
                            const std::string& password, const std::string& recordFolder = {})
{
    SearchLogin login;
    login.connection.host = "127.0.0.1";
    login.connection.basePort = sim.basePort();
    std::memcpy(login.connection.userId.data(), user.data(),
                std::min(user.size(), login.connection.userId.size() - 1));
    login.connection.passwordBlock = loginPasswordBlock(password);
    login.connection.entryName = "Sim DVR";
    login.recordFolder = recordFolder;
    return login;
}

// Gaps and pauses shortened; the frame pacing kept unless a test changes it.
inline SearchTiming fastTiming()
{
    SearchTiming timing;
    timing.connectLimit = 3000ms;
    timing.channelOpenGap = 10ms;
    timing.commandGap = 100ms;
    timing.tokenRetryPause = 10ms;
    timing.downloadWritePause = 1ms;
    timing.pacingPercent = 10;
    return timing;
}

// A session with its 16 panes, listener and event log.
struct SessionRig {
    explicit SessionRig(SearchTiming timing = fastTiming(), int width = 352, int height = 240)
        : log(logDir.path())
    {
        log.create();
        RemoteSearchSetup setup;
        for (size_t i = 0; i < 16; ++i) {
            sinks.push_back(std::make_unique<PictureSink>(width, height));
            setup.sinks[i] = sinks.back().get();
        }
        setup.listener = &listener;
        setup.eventLog = &log;
        setup.timing = timing;
        session = std::make_unique<RemoteSearchSession>(setup);
    }

    std::string logText() const
    {
        const auto bytes = test::readFile(log.filePath());
        return std::string(bytes.begin(), bytes.end());
    }

    test::TempDir logDir;
    EventLog log;
    RecordingListener listener;
    std::vector<std::unique_ptr<PictureSink>> sinks;
    std::unique_ptr<RemoteSearchSession> session; // last: goes first
};

} // namespace dvr::searchtest
