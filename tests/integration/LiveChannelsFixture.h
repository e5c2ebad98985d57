/*
 * SetUpRecorder starts the simulator, connects the control client to it and wires panes, source,
 * listener and sender into a new LiveChannels, all before open() may run. From then on the streams
 * fill the panes on their own, and a test follows them through the panes' counters and the
 * simulator's stream log. close() ends the streams and frees their sockets, and TearDown does the
 * same for a test that stopped early.
 */
#pragma once
// A simulated recorder with the live channels that serve it, panes for every
// channel, and the control connection for the layout messages: what the live
// integration tests share.

#include "tests/fixtures/TestSupport.h"
#include "tests/fixtures/YuvPicture.h"
#include "tests/integration/LiveTestSupport.h"
#include "tests/recorder_sim/RecorderSim.h"
#include "viewer/live/LiveChannels.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <memory>

namespace dvr::livetest {

// The longest a wait may take before it fails; a wait whose condition holds sooner returns sooner.
inline constexpr std::chrono::seconds kLimit{20};

class LiveChannelsTest : public testing::Test {
protected:
    // Starts a simulated recorder of `channels` channels and the live channels
    // that will serve it (not yet opened).
    void SetUpRecorder(sim::RecorderConfig config, LiveTiming timing = fastTiming())
    {
        config.requireLogin = false;
        m_channels = config.channels;
        m_width = config.stream.width;
        m_height = config.stream.height;
        m_sim = std::make_unique<sim::RecorderSim>(config);
        ASSERT_TRUE(m_sim->start());
        m_control = std::make_unique<ControlClient>(m_sim->controlPort());
        ASSERT_TRUE(m_control->connected());
        m_live = std::make_unique<LiveChannels>(timing);
        // All 16 panes are wired whatever the channel count. Element 0 stays unused so that
        // channel numbers index directly, while pictures count from 0: channel 1 expects picture
        // 0.
        for (int c = 1; c <= 16; ++c) {
            m_sinks[static_cast<size_t>(c)].expect(
                test::makeChannelPicture(c - 1, m_width, m_height));
            m_live->setSink(c, &m_sinks[static_cast<size_t>(c)]);
        }
        m_live->setViewSource(&m_source);
        m_live->setListener(&m_listener);
        m_live->setControlSender(m_control->sender());
        // A starting set; a test may call setLocalSettings again before open() to replace it.
        IniSettings settings;
        settings.osdMode = "3";
        settings.viewFrame = "1";
        m_live->setLocalSettings(settings);
    }

    static LiveTiming fastTiming()
    {
        LiveTiming timing;
        timing.channelOpenGap = std::chrono::milliseconds(10);
        return timing;
    }

    static sim::RecorderConfig recorder(int channels)
    {
        sim::RecorderConfig config;
        config.channels = channels;
        return config;
    }

    LiveSession admin() const
    {
        LiveSession s;
        s.channelCount = m_channels;
        s.isAdmin = true;
        // Above 156, so captions show the stamp in UTC.
        s.dvrVersion = 157;
        return s;
    }

    LiveOpenResult open(const LiveSession& session)
    {
        return m_live->OpenChannels(session, m_sockets.connector(m_sim->basePort()));
    }

    void close()
    {
        // Stop comes before Join, and the sockets are freed only once the streams have been
        // joined.
        m_live->Stop();
        m_live->Join();
        m_sockets.free();
    }

    TestSink& sink(int channel) { return m_sinks[static_cast<size_t>(channel)]; }
    bool waitForPictures(int channel, int count)
    {
        return test::waitFor([&] { return sink(channel).puts() >= count; }, kLimit);
    }
    // The count is a total, not an increase: to see three more requests, pass tokens(channel) + 3.
    bool waitForTokens(int channel, size_t count)
    {
        return m_sim->streamLog().waitForTokens(channel, count, kLimit);
    }
    size_t tokens(int channel) const { return m_sim->streamLog().tokens(channel); }

    // The panes, the source and the listener outlive the live channels.
    std::array<TestSink, 17> m_sinks;
    TestSource m_source;
    TestListener m_listener;
    std::unique_ptr<sim::RecorderSim> m_sim;
    std::unique_ptr<ControlClient> m_control;
    LoopbackSockets m_sockets;
    std::unique_ptr<LiveChannels> m_live;
    int m_channels = 4;
    int m_width = 352;
    int m_height = 240;

    void TearDown() override
    {
        // A test may have reset m_live itself. One that already called close() gets it a second
        // time here, so Stop and Join must bear being repeated.
        if (m_live)
            close();
        m_live.reset();
    }
};

} // namespace dvr::livetest
