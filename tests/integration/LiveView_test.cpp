// The live view joined to the recorder connection, against the simulated
// recorder: the hand-over opens every channel and the UDP sockets, the panes
// get their pictures with the camera titles the recorder reports, layouts and
// recording work while connected, Disconnect writes the recording's index and
// lays the layout of the channel count before it closes, a channel that cannot
// be opened tears the whole connection down, and nothing is left behind.

#include "media/CMPEG4FileIdx.h"
#include "tests/fixtures/ConnectionTestSupport.h"
#include "tests/integration/LiveTestSupport.h"
#include "tests/recorder_sim/RecorderSim.h"
#include "viewer/protocol/CommandCode.h"
#include "viewer/live/LiveView.h"
#include "viewer/protocol/PasswordBlock.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace std::chrono_literals;
using namespace dvr;
using dvr::livetest::TestSink;
using dvr::test::FakeConnectionView;

namespace {

constexpr auto kLimit = std::chrono::seconds(20);

// The window's part of Disconnect as far as the live view goes.
class LiveSteps : public DisconnectSteps {
public:
    LiveSteps(LiveView& live, RecorderConnection& connection)
        : m_live(live), m_connection(connection)
    {
    }
    void stopRecording() override { m_live.StopRecording(); }
    void stopHealthRefresh() override {}
    void hideHealthWindow() override {}
    void reapplyLayout(int) override { m_live.ReapplyLayout(m_connection.state()); }
    void stopAudio() override {}
    bool talking() const override { return false; }
    void joinAudio() override {}
    void clearTalk() override {}

private:
    LiveView& m_live;
    RecorderConnection& m_connection;
};

class LiveViewSim : public testing::Test {
protected:
    void start(sim::RecorderConfig config = {})
    {
        recorder = std::make_unique<sim::RecorderSim>(config);
        ASSERT_TRUE(recorder->start());
        for (int c = 1; c <= 16; ++c) {
            sinks[static_cast<size_t>(c)].expect(
                test::makeChannelPicture(c - 1, config.stream.width, config.stream.height));
            live.setSink(c, &sinks[static_cast<size_t>(c)]);
        }
        live.setControlSender([this](const Message& m) { return connection.sendCommand(m); });
        live.setStreamLog([this](const std::string& line) {
            std::lock_guard lock(m_logMutex);
            m_streamLog.push_back(line);
        });
        IniSettings settings;
        settings.osdMode = "7";
        settings.viewFrame = "1";
        settings.viewAlarm = "1";
        settings.viewMotion = "1";
        settings.recordDir = folder.path().string() + "/";
        live.setLocalSettings(settings);
        connection.setLocalSettings(settings);
        connection.setChannelOpener(&live);
        connection.setDisconnectSteps(&steps);
    }

    void login(const std::string& user = "admin", const std::string& password = "1234")
    {
        ConnectInfo info = test::entryFor(user, recorder->basePort());
        info.passwordBlock = loginPasswordBlock(password);
        ASSERT_EQ(connection.Connect(info), ConnectResult::Started);
        ASSERT_TRUE(test::waitFor([&] { return connection.state().liveOpen(); }, kLimit));
    }

    void disconnect()
    {
        connection.Disconnect();
        connection.FinishDisconnect();
    }

    TestSink& sink(int c) { return sinks[static_cast<size_t>(c)]; }
    bool waitForPictures(int c, int count)
    {
        return test::waitFor([&] { return sink(c).puts() >= count; }, kLimit);
    }

    // Declared in the order they must be built; destroyed the other way round:
    // the connection goes first and joins the stream threads of the live view.
    test::TempDir folder;
    std::array<TestSink, 17> sinks;
    FakeConnectionView view;
    std::unique_ptr<sim::RecorderSim> recorder;
    LiveView live{view, [] {
                      LiveTiming timing;
                      timing.channelOpenGap = 10ms;
                      return timing;
                  }()};
    RecorderConnection connection{view, test::quickTiming()};
    LiveSteps steps{live, connection};
    std::mutex m_logMutex;
    std::vector<std::string> m_streamLog;
};

} // namespace

TEST_F(LiveViewSim, TheLiveViewFromLoginToDisconnect)
{
    sim::RecorderConfig config;
    config.setCameraTitle(1, "FRONT DOOR");
    start(config);
    login();
    for (int c = 1; c <= 4; ++c) {
        ASSERT_TRUE(waitForPictures(c, 5)) << c;
        EXPECT_EQ(sink(c).mismatches(), 0) << c;
    }
    EXPECT_TRUE(view.has("status:Connect Success."));
    // The titles arrive after the opening; the captions pick them up.
    ASSERT_TRUE(test::waitFor(
        [&] {
            const auto captions = sink(1).captions();
            return !captions.empty() &&
                   captions.back().text.rfind("      FRONT DOOR 2026-01-01 ", 0) == 0;
        },
        kLimit));
    EXPECT_EQ(sink(1).captions().back().channelNo, 1);

    // A layout while connected: mask and audio-off reach the recorder.
    size_t mark = recorder->receivedCount();
    const LayoutOutcome four = live.OnSplit(4, connection.state());
    ASSERT_TRUE(four.applied());
    const auto mask = recorder->waitForCommand(sim::CMD_CHANNEL_MASK, kLimit, mark);
    ASSERT_TRUE(mask);
    EXPECT_EQ(mask->body, (sim::Bytes{0x0F, 0, 0, 0}));
    ASSERT_TRUE(recorder->waitForCommand(sim::CMD_AUDIO_OFF, kLimit, mark));

    // Recording; layouts refuse meanwhile.
    const RecordOutcome record = live.OnRecord(true, connection.state());
    ASSERT_EQ(record.result, RecordResult::Started);
    EXPECT_TRUE(view.waitForCall("log:127.0.0.1|Recording !!!"));
    EXPECT_EQ(live.OnSplit(1, connection.state()).messageBox, "Not Change Channel When Recording.");
    for (int c = 1; c <= 4; ++c) {
        const size_t sent = recorder->streamLog().blocksSent(c);
        ASSERT_TRUE(recorder->streamLog().waitForBlocksSent(c, sent + 3, kLimit));
    }

    // PTZ for the current channel goes out on the control connection.
    mark = recorder->receivedCount();
    EXPECT_TRUE(live.OnPtzButton(1084, connection.state()).command.has_value());
    const auto up = recorder->waitForCommand(sim::CMD_PTZ_UP, kLimit, mark);
    ASSERT_TRUE(up);
    EXPECT_EQ(up->body, (sim::Bytes{0, 0, 0, 0}));

    // Disconnect: the recording ends with its index, the layout of N is laid
    // (mask, audio-off) before the audio-off of Disconnect, every stream closes.
    mark = recorder->receivedCount();
    disconnect();
    EXPECT_FALSE(live.recording());
    EXPECT_TRUE(view.has("log:127.0.0.1|Recording Stop."));
    // The last of them may still be on its way on a busy machine.
    ASSERT_TRUE(recorder->waitForCommandCount(sim::CMD_AUDIO_OFF, 2, kLimit, mark));
    const auto codes = recorder->receivedCodes();
    const std::vector<uint32_t> after(codes.begin() + static_cast<ptrdiff_t>(mark), codes.end());
    EXPECT_EQ(after, (std::vector<uint32_t>{sim::CMD_CHANNEL_MASK, sim::CMD_AUDIO_OFF,
                                             sim::CMD_AUDIO_OFF}));
    EXPECT_TRUE(recorder->streamLog().waitForOpenConnections(0, kLimit));
    EXPECT_EQ(live.channels().runningStreams(), 0);
    for (int c = 1; c <= 4; ++c) {
        CMPEG4FileIdx index;
        const auto file = live.recorder().recordFolder() / recordFileName(c);
        ASSERT_EQ(index.Load(file), IndexLoadResult::Loaded) << file;
        EXPECT_GE(index.GetFrameCount(), 10u);
        EXPECT_EQ(sink(c).noSignals(), 1);
    }
    std::lock_guard lock(m_logMutex);
    EXPECT_TRUE(m_streamLog.empty());
}

TEST_F(LiveViewSim, AChannelThatCannotOpenTearsTheConnectionDown)
{
    for (const int closed : {1, 3}) {
        SCOPED_TRACE(closed);
        sim::RecorderConfig config;
        config.stream.closedChannels = {closed};
        recorder.reset();
        view.clear();
        start(config);
        ConnectInfo info = test::entryFor("admin", recorder->basePort());
        info.passwordBlock = loginPasswordBlock("1234");
        ASSERT_EQ(connection.Connect(info), ConnectResult::Started);
        // The window is asked to disconnect (posted); the live view never opens.
        ASSERT_TRUE(view.waitForCall("disconnect"));
        EXPECT_TRUE(view.has("log:127.0.0.1|Stream Socket Error"));
        EXPECT_FALSE(connection.state().liveOpen());
        EXPECT_TRUE(connection.state().connected());
        disconnect();
        EXPECT_TRUE(view.has("status:Disconnect."));
        EXPECT_TRUE(recorder->waitForClosed(1, kLimit));
        EXPECT_TRUE(recorder->streamLog().waitForOpenConnections(0, kLimit));
        EXPECT_EQ(live.channels().runningStreams(), 0);
        EXPECT_TRUE(connection.canConnect());
    }
}

TEST_F(LiveViewSim, AChannelHiddenFromASubUser)
{
    sim::RecorderConfig config;
    config.accounts.push_back({"guard", "5555", sim::makeUserRights(false, false, true, 0, 0x0002)});
    start(config);
    login("guard", "5555");
    ASSERT_TRUE(waitForPictures(1, 5));
    ASSERT_TRUE(waitForPictures(3, 5));
    EXPECT_EQ(recorder->streamLog().tokens(2), 0u);
    EXPECT_EQ(sink(2).puts(), 0);
    EXPECT_EQ(sink(2).presents(), 0);
    disconnect();
}

TEST_F(LiveViewSim, ADroppedStreamIsNamedOnceAndALostRecorderEndsTheLiveView)
{
    start();
    login();
    for (int c = 1; c <= 4; ++c)
        ASSERT_TRUE(waitForPictures(c, 3)) << c;

    // One stream ends: its pane goes to no-signal, the window hears of it
    // once, the other channels go on.
    ASSERT_TRUE(recorder->dropStream(2));
    ASSERT_TRUE(view.waitForCall("streamLost:2"));
    EXPECT_EQ(sink(2).noSignals(), 1);
    for (const int c : {1, 3, 4}) {
        ASSERT_TRUE(waitForPictures(c, sink(c).puts() + 5)) << c;
        EXPECT_EQ(sink(c).noSignals(), 0) << c;
    }
    connection.StreamLost(2); // what the window does on its thread, then timer 963
    connection.ReportLostStreams();
    EXPECT_EQ(view.count("log:127.0.0.1|Stream Lost CH2"), 1u);
    EXPECT_EQ(view.countStartingWith("streamLost:"), 1u);
    EXPECT_FALSE(view.has("lost"));

    // The control connection ends while the streams still run: Disconnect's
    // steps stop and join them and close their connections.
    const int closed = recorder->connectionsAccepted();
    ASSERT_TRUE(recorder->dropConnection(closed));
    ASSERT_TRUE(view.waitForCall("lost"));
    connection.ConnectionLost();
    EXPECT_TRUE(view.has("status:Connection Lost."));
    EXPECT_TRUE(view.has("log:127.0.0.1|Connection Lost."));
    EXPECT_FALSE(view.has("status:Disconnect."));
    EXPECT_EQ(live.channels().runningStreams(), 0);
    EXPECT_TRUE(recorder->streamLog().waitForOpenConnections(0, kLimit));
    for (int c = 1; c <= 4; ++c)
        EXPECT_EQ(sink(c).noSignals(), 1) << c;
    connection.FinishDisconnect();

    // The recorder goes away as a whole while the next live view runs.
    login();
    ASSERT_TRUE(waitForPictures(4, sink(4).puts() + 3));
    view.clear();
    recorder->stop();
    ASSERT_TRUE(view.waitForCall("lost"));
    connection.ConnectionLost();
    EXPECT_TRUE(view.has("status:Connection Lost."));
    EXPECT_EQ(live.channels().runningStreams(), 0);
    connection.FinishDisconnect();
    EXPECT_TRUE(connection.canConnect());
    std::lock_guard lock(m_logMutex);
    EXPECT_EQ(m_streamLog.front(), "live stream ended: channel 2: connection closed");
}

TEST_F(LiveViewSim, ManyConnectionsLeaveNothingBehind)
{
    start();
    login();
    ASSERT_TRUE(waitForPictures(4, 1));
    disconnect();
    ASSERT_TRUE(recorder->streamLog().waitForOpenConnections(0, kLimit));
    const auto before = test::ProcessResources::now();
    // Fifty sessions, each with pictures: a thread, socket or buffer that one
    // Disconnect leaves behind adds up where a few cycles would hide it.
    constexpr int kCycles = 50;
    for (int i = 0; i < kCycles; ++i) {
        login();
        ASSERT_TRUE(waitForPictures(2, sink(2).puts() + 1)) << i;
        disconnect();
    }
    EXPECT_TRUE(recorder->streamLog().waitForOpenConnections(0, kLimit));
    EXPECT_TRUE(test::backTo(before));
    EXPECT_EQ(recorder->streamLog().connections(3), kCycles + 1);
}
