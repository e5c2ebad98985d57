// The remote setup's models on the viewer's setup host against the recorder
// simulator, with the control receiver writing the mirror on its thread:
// settings asked for, shown, edited and sent, answered, again and again.

#include "tests/fixtures/ConnectionTestSupport.h"
#include "tests/fixtures/FakeConnectionView.h"
#include "tests/recorder_sim/RecorderSim.h"
#include "viewer/protocol/PasswordBlock.h"
#include "viewer/setup/core/CameraPageModel.h"
#include "viewer/setup/core/ConnectionSetupHost.h"
#include "viewer/setup/core/DisplayPageModel.h"
#include "viewer/setup/core/HddPageModel.h"
#include "viewer/setup/core/SystemPageModel.h"

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;
namespace sim = dvr::sim;
using namespace dvr::setup;

// Logs in to a simulated 16-channel recorder once, then runs twenty setup cycles over that one
// connection. Each cycle requests all settings, waits for the complete set, opens four page models
// on the host's copy, and sends what each OnUpdate returns. A cycle ends only when the recorder
// has answered all four groups and the host has no answer pending, so the next request never
// overlaps an earlier send.
TEST(RemoteSetupCycles, TwentyOpenUpdateAndCloseCycles)
{
    // Locals are destroyed in reverse order, so the host goes before the connection it uses, and
    // the connection before its view and the recorder.
    sim::RecorderConfig config;
    config.channels = 16;
    config.shuffleSeed = 5;
    sim::RecorderSim recorder(config);
    ASSERT_TRUE(recorder.start());
    dvr::test::FakeConnectionView view;
    dvr::RecorderConnection connection(view, dvr::test::quickTiming());
    ConnectInfo info = dvr::test::entryFor("admin", recorder.basePort());
    info.passwordBlock = dvr::loginPasswordBlock("1234");
    ASSERT_EQ(connection.Connect(info), dvr::ConnectResult::Started);
    ASSERT_TRUE(dvr::test::waitFor([&] { return connection.state().liveOpen(); }));
    ConnectionSetupHost host(connection, [] { return std::pair<std::string, std::string>{"admin", "1234"}; });
    dvr::ConnectionState& state = connection.state();

    for (int cycle = 0; cycle < 20; ++cycle) {
        // REMOTE SETUP: every setting again, the dialog opens on them.
        ASSERT_EQ(connection.RequestAllSettings(), dvr::SetupRequestResult::Sent);
        ASSERT_TRUE(dvr::test::waitFor([&] { return state.takeSetupComplete(); })) << cycle;
        host.setAnswerPending(false);
        ASSERT_TRUE(host.adminPasswordReported());

        const size_t groupsBefore = recorder.answeredGroups().size();
        SystemPageModel system;
        system.Open(host.settings(), {true, "admin", "1234", true});
        EXPECT_EQ(system.choices().password, "1234");
        sendGroup(host, system.OnUpdate(host.settings()));

        DisplayPageModel display;
        std::vector<dvr::Message> group;
        // The group is built inside the callback and sent after it returns. Brightness is set
        // before the page moves to the next channel: in cycle 15 it opens index 15, then selects
        // 0.
        host.editSettings([&](DvrSettings& s) {
            display.Open(s, cycle % 16);
            display.choices().brightness = cycle;
            display.OnSelectChannel(s, (cycle + 1) % 16);
            group = display.OnUpdate(s);
        });
        sendGroup(host, group);

        CameraPageModel camera;
        host.editSettings([&](DvrSettings& s) {
            camera.Open(s, cycle % 16);
            camera.choices().title = "CYCLE" + std::to_string(cycle);
            group = camera.OnUpdate(s);
        });
        sendGroup(host, group);

        HddPageModel hdd;
        hdd.Open(host.settings());
        hdd.overwrite() = cycle % 2;
        sendGroup(host, {hdd.OnUpdate(host.settings())});

        // Close: once the last answer is in.
        ASSERT_TRUE(dvr::test::waitFor([&] {
            // The match is exact: system, display, camera and HDD make four groups, so a missing
            // or an extra one fails the wait.
            return recorder.answeredGroups().size() == groupsBefore + 4 && !host.answerPending();
        })) << cycle;
    }
    // The recorder took the last edits.
    const sim::RecorderConfig now = recorder.config();
    // Page channels count from 0 and cameraTitle from 1: cycle 19 edits index 3, read back as
    // camera 4, replacing the title from cycle 3.
    EXPECT_EQ(now.cameraTitle(19 % 16 + 1), "CYCLE19");
    connection.Disconnect();
    connection.FinishDisconnect();
}

} // namespace
