/*
 * Prepares what a connection test needs on its own side and records what the connection does to
 * it. RecordingHooks can be passed for both interfaces it implements; apart from talking(), its
 * overrides append a named, timed step to one list under a mutex, so calls may come from other
 * threads while the test reads. The readers work on a copy of that list, in the order of the
 * calls. The counts come from folders under /proc/self, so they tell something only on Linux.
 */
#pragma once
// Pieces shared by the connection's unit tests: entries to connect with, short
// timings, hooks that record the order of Disconnect, and counts of the
// process's open descriptors and threads.

#include "tests/fixtures/FakeConnectionView.h"
#include "tests/fixtures/TestSupport.h"
#include "tests/unit/viewer/ScriptedRecorder.h"
#include "viewer/core/ChannelOpener.h"
#include "viewer/core/ConnectInfo.h"
#include "viewer/core/DisconnectSteps.h"
#include "viewer/core/RecorderConnection.h"
#include "viewer/core/ViewerTiming.h"

#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace dvr::test {

inline ConnectInfo entryFor(const std::string& user, int32_t basePort,
                            const std::string& host = "127.0.0.1")
{
    ConnectInfo info;
    info.host = host;
    // At most 15 characters are taken and no terminator is written, so a longer name arrives cut.
    std::memcpy(info.userId.data(), user.data(), std::min<size_t>(user.size(), 15));
    // The first eight bytes become 0xA0 to 0xA7, the same pattern for every entry.
    for (size_t i = 0; i < 8; ++i)
        info.passwordBlock[i] = static_cast<uint8_t>(0xA0 + i);
    info.basePort = basePort;
    info.entryName = "test recorder";
    return info;
}

// Real connect limit, no pauses: for tests that do not look at the pauses.
inline ViewerTiming quickTiming()
{
    ViewerTiming timing;
    timing.loginAnswerLimit = std::chrono::seconds(5);
    timing.messagePause = std::chrono::milliseconds(0);
    timing.audioOffPause = std::chrono::milliseconds(0);
    timing.talkOffPause = std::chrono::milliseconds(0);
    timing.socketClosePause = std::chrono::milliseconds(0);
    timing.healthHidePause = std::chrono::milliseconds(0);
    return timing;
}

// Hooks of the live channels and the other Disconnect steps that record what
// was called, when, in order.
class RecordingHooks : public ChannelOpener, public DisconnectSteps {
public:
    struct Step {
        std::string name;
        std::chrono::steady_clock::time_point time;
    };

    // Runs after the step is recorded and with the mutex released, so it may read the steps itself
    // without a deadlock. When it is empty, openChannels() answers with a default result.
    std::function<ChannelOpenResult(RecorderConnection&, int)> onOpen;
    // Read by talking() without the mutex, so set it before another thread can ask.
    bool talkOn = false;

    ChannelOpenResult openChannels(RecorderConnection& connection, int channelCount) override
    {
        note("open:" + std::to_string(channelCount));
        return onOpen ? onOpen(connection, channelCount) : ChannelOpenResult{};
    }
    void stopChannels(int channelCount) override
    {
        note("stopChannels:" + std::to_string(channelCount));
    }
    void joinChannels() override { note("joinChannels"); }
    void stopRecording() override { note("stopRecording"); }
    void stopHealthRefresh() override { note("stopHealthRefresh"); }
    void hideHealthWindow() override { note("hideHealthWindow"); }
    void reapplyLayout(int channelCount) override
    {
        note("reapplyLayout:" + std::to_string(channelCount));
    }
    void stopAudio() override { note("stopAudio"); }
    bool talking() const override { return talkOn; }
    void joinAudio() override { note("joinAudio"); }
    void clearTalk() override { note("clearTalk"); }

    std::vector<Step> steps() const
    {
        std::lock_guard lock(m_mutex);
        return m_steps;
    }
    std::vector<std::string> names() const
    {
        std::vector<std::string> out;
        for (const Step& step : steps())
            out.push_back(step.name);
        return out;
    }
    // Gives the first step of that name, or the clock's zero point when there is none; check
    // count() before working out a difference.
    std::chrono::steady_clock::time_point timeOf(const std::string& name) const
    {
        for (const Step& step : steps()) {
            if (step.name == name)
                return step.time;
        }
        return {};
    }
    size_t count(const std::string& name) const
    {
        size_t n = 0;
        for (const Step& step : steps())
            n += step.name == name;
        return n;
    }
    void clear()
    {
        std::lock_guard lock(m_mutex);
        m_steps.clear();
    }

private:
    void note(std::string name)
    {
        // The time is taken while the lock is held, so the times never run backwards along the
        // list.
        std::lock_guard lock(m_mutex);
        m_steps.push_back({std::move(name), std::chrono::steady_clock::now()});
    }

    mutable std::mutex m_mutex;
    std::vector<Step> m_steps;
};

inline size_t entriesIn(const char* folder)
{
    size_t n = 0;
    // The error_code forms do not throw: a folder that cannot be opened gives 0, and an error on
    // the way ends the loop with the count so far.
    std::error_code error;
    for (auto it = std::filesystem::directory_iterator(folder, error);
         !error && it != std::filesystem::directory_iterator(); it.increment(error))
        ++n;
    return n;
}

inline size_t openDescriptors()
{
    // The listing holds a descriptor of its own, which is counted too, so compare two results and
    // not one with a fixed number.
    return entriesIn("/proc/self/fd");
}

inline size_t runningThreads()
{
    return entriesIn("/proc/self/task");
}

} // namespace dvr::test
