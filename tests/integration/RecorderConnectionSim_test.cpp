// The main window's recorder connection against the recorder simulator: the
// login of the administrator and of sub-users, the recorder's refusals and
// faults, events, set groups, the setup request, health and log, and many
// connections in a row without a leak.

#include "tests/fixtures/ConnectionTestSupport.h"
#include "tests/recorder_sim/RecorderSim.h"
#include "viewer/protocol/ClientCommands.h"
#include "viewer/protocol/PasswordBlock.h"

#include <gtest/gtest.h>

#include <regex>

namespace {

using namespace std::chrono_literals;
namespace sim = dvr::sim;
using dvr::ConnectResult;
using dvr::EventKind;
using dvr::RecorderConnection;
using dvr::test::FakeConnectionView;

// The password goes in as the block that loginPasswordBlock makes, not as plain text. The port is
// read from the simulator, so an entry belongs to one simulator and has to be built anew after
// another start().
ConnectInfo entry(const sim::RecorderSim& recorder, const std::string& user,
                  const std::string& password)
{
    ConnectInfo info = dvr::test::entryFor(user, recorder.basePort());
    info.passwordBlock = dvr::loginPasswordBlock(password);
    return info;
}

// Connect only starts an attempt and the login goes on after it returns, so tests poll for the
// open live channel here before they rely on it.
bool waitLive(const RecorderConnection& connection)
{
    return dvr::test::waitFor([&] { return connection.state().liveOpen(); });
}

// Tells when a further Connect is possible. Tests that expect a failure wait for its message first
// and then for this, since the message alone does not show that the attempt has been wound up.
bool waitIdle(const RecorderConnection& connection)
{
    return dvr::test::waitFor([&] { return connection.canConnect(); });
}

// Members are destroyed in reverse order: the connection goes first, while the view it was given
// and the simulator it talks to still exist. Keep the view declared before the connection.
class SimConnection : public testing::Test {
protected:
    // May be called more than once in a test: each call puts a new simulator in place of the old
    // one, with its connections numbered from 1 again, while the view and the connection stay the
    // same.
    void start(const std::function<void(sim::RecorderConfig&)>& configure = {})
    {
        sim::RecorderConfig config;
        // An empty function means the default configuration. The check is needed because calling
        // an empty std::function throws.
        if (configure)
            configure(config);
        recorder = std::make_unique<sim::RecorderSim>(config);
        ASSERT_TRUE(recorder->start());
        IniSettings settings;
        settings.viewAlarm = "1";
        settings.viewMotion = "1";
        settings.viewFrame = "1";
        connection.setLocalSettings(settings);
    }

    // A failed ASSERT leaves only this helper, not the test that called it. A caller that loops
    // has to check HasFatalFailure itself.
    void login(const std::string& user = "admin", const std::string& password = "1234")
    {
        ASSERT_EQ(connection.Connect(entry(*recorder, user, password)), ConnectResult::Started);
        ASSERT_TRUE(waitLive(connection));
    }

    std::unique_ptr<sim::RecorderSim> recorder;
    FakeConnectionView view;
    RecorderConnection connection{view, dvr::test::quickTiming()};
};

TEST_F(SimConnection, AdministratorLogin)
{
    start();
    login();
    // This is the last command of the chain, so once it has arrived the whole list below can be
    // compared without a race.
    ASSERT_TRUE(recorder->waitForCommand(sim::CMD_VIEW_FULL_FRAME, 5s));
    // The comparison is exact, in order and in number: an administrator's login has no rights
    // request between the login and the recorder information.
    EXPECT_EQ(recorder->receivedCodes(1),
              (std::vector<uint32_t>{sim::CMD_LOGIN, sim::CMD_GET_DVR_INFO,
                                     sim::CMD_GET_CAMERA_IDS, sim::CMD_GROUP_END,
                                     sim::CMD_VIEW_FULL_FRAME}));
    EXPECT_EQ(recorder->loggedInConnections(), 1);
    const auto frame = recorder->waitForCommand(sim::CMD_VIEW_FULL_FRAME, 1s);
    EXPECT_EQ(frame->body, (sim::Bytes{1, 0, 0, 0}));

    const dvr::ConnectionState& state = connection.state();
    EXPECT_TRUE(state.isAdmin());
    EXPECT_EQ(state.channelCount(), 4);
    EXPECT_EQ(state.dvrVersion(), 157);
    // The camera titles asked for at the hand-over reach the mirror.
    const std::string title = recorder->config().cameraTitle(2);
    // A blank title could equal a mirror entry that nothing had filled, and the check below would
    // then prove nothing.
    ASSERT_FALSE(title.empty());
    // Titles count cameras from 1 and the mirror from 0, so camera 2 is found at index 1. The
    // answer may come after the live channel opens, hence the wait.
    EXPECT_TRUE(dvr::test::waitFor(
        [&] { return std::string(state.settings().camera.cameraId[1].data()) == title; }));
    EXPECT_TRUE(view.has("status:Connect Success."));
    EXPECT_TRUE(view.has("log:127.0.0.1|Connect Success."));
}

TEST_F(SimConnection, AdministratorInCapitalsAsksForNoRights)
{
    start([](sim::RecorderConfig& config) {
        // The account is given no rights at all, so the Setup right seen at the end can only come
        // from the name being taken as the administrator's.
        config.accounts.push_back({"ADMIN", "4321", sim::makeUserRights(false, false, false)});
    });
    login("ADMIN", "4321");
    EXPECT_TRUE(connection.state().isAdmin());
    EXPECT_EQ(recorder->countOf(sim::CMD_GET_USER_RIGHTS), 0u);
    EXPECT_TRUE(connection.state().hasRight(dvr::UserRight::Setup));
}

TEST_F(SimConnection, SubUserWithRights)
{
    start([](sim::RecorderConfig& config) {
        config.channels = 16;
        // The mask 0x8001 has bits 0 and 15 set, which hides channels 1 and 16. The recorder needs
        // 16 channels for the upper bit to name an existing one. The 2 before it comes out as a
        // logout time of 600000.
        config.accounts.push_back(
            {"guest", "5678", sim::makeUserRights(false, true, false, 2, 0x8001)});
    });
    login("guest", "5678");
    const auto rights = recorder->waitForCommand(sim::CMD_GET_USER_RIGHTS, 1s);
    ASSERT_TRUE(rights);
    EXPECT_EQ(rights->body, sim::textField("guest", 16));

    const dvr::ConnectionState& state = connection.state();
    EXPECT_FALSE(state.isAdmin());
    EXPECT_EQ(state.channelCount(), 16);
    EXPECT_EQ(state.logoutTime(), 600000);
    EXPECT_FALSE(state.hasRight(dvr::UserRight::Setup));
    EXPECT_TRUE(state.hasRight(dvr::UserRight::Search));
    EXPECT_FALSE(state.hasRight(dvr::UserRight::Ptz));
    EXPECT_TRUE(state.channelHidden(1));
    EXPECT_TRUE(state.channelHidden(16));
    EXPECT_FALSE(state.channelHidden(2));
    EXPECT_TRUE(view.has("start:966:600000"));
    // The same missing Setup right makes the connection turn the request down through its return
    // value.
    EXPECT_EQ(connection.RequestAllSettings(), dvr::SetupRequestResult::NotAuthorized);
}

TEST_F(SimConnection, RefusalsEndTheAttempt)
{
    // Each case sets up a recorder, a password and the one status text expected. The last two use
    // the correct password, so the refusal cannot be put down to it.
    const struct {
        const char* name;
        std::function<void(sim::RecorderConfig&)> configure;
        const char* password;
        const char* status;
    } cases[] = {
        {"wrong password", {}, "9999", "status:Fail Login"},
        {"refused model",
         [](sim::RecorderConfig& config) { config.model = 1; }, "1234",
         "status:ERROR INVALID MODEL!!!"},
        {"connection full",
         [](sim::RecorderConfig& config) {
             config.defaultScript.login = sim::LoginAnswer::ConnectionFull;
         },
         "1234", "status:Connection Full."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        start(c.configure);
        // The view lives through all the cases. Without clearing it, calls from an earlier case
        // could satisfy or spoil the checks of this one.
        view.clear();
        ASSERT_EQ(connection.Connect(entry(*recorder, "admin", c.password)),
                  ConnectResult::Started);
        ASSERT_TRUE(view.waitForCall(c.status));
        EXPECT_TRUE(recorder->waitForClosed(1, 5s));
        // The next case uses the same connection, and its Connect can return Started only once
        // this attempt is over.
        ASSERT_TRUE(waitIdle(connection));
        EXPECT_FALSE(connection.state().connected());
        EXPECT_FALSE(view.has("status:Connect Success."));
        // A refusal is told in the status line only. The box is for attempts that fail otherwise:
        // no listener, no answer or a dropped connection.
        EXPECT_FALSE(view.has("box:Connect Fail."));
        recorder.reset();
    }
}

TEST_F(SimConnection, ConnectionFullForASecondViewer)
{
    // With room for one login, the first viewer takes the only place, and the second is refused
    // although it uses a different account.
    start([](sim::RecorderConfig& config) { config.maxLoggedIn = 1; });
    login();
    // A view of its own keeps the second viewer's calls apart from the first's. It is declared
    // before the connection so that it outlives it.
    FakeConnectionView otherView;
    RecorderConnection other(otherView, dvr::test::quickTiming());
    ASSERT_EQ(other.Connect(entry(*recorder, "user", "1111")), ConnectResult::Started);
    ASSERT_TRUE(otherView.waitForCall("status:Connection Full."));
    EXPECT_TRUE(waitIdle(other));
    EXPECT_TRUE(connection.state().connected());
}

TEST_F(SimConnection, OlderRecorderInformation)
{
    // All 32 bytes are 4, so a 32-bit field reads as 0x04040404, as the model does below, while
    // the channel count still comes out as 16. The old version brings a notice, not a refusal: the
    // login completes.
    start([](sim::RecorderConfig& config) { config.dvrInfoBody = sim::Bytes(32, 0x04); });
    login();
    EXPECT_EQ(connection.state().channelCount(), 16);
    EXPECT_EQ(connection.state().dvrModel(), 0x04040404u);
    EXPECT_TRUE(view.has("box:Old DVR Version Please New Version Update !!!"));
    EXPECT_TRUE(view.has("status:Old DVR Version Please New Version Update !!!"));
}

TEST_F(SimConnection, ConnectRefusedFailsAtOnce)
{
    start();
    // The entry is built while the simulator runs, so it holds a port that really was in use and
    // on which nobody listens after the stop.
    const ConnectInfo stopped = entry(*recorder, "admin", "1234");
    recorder->stop();
    const auto begin = std::chrono::steady_clock::now();
    // The failure is the return value itself, so the box and the return to idle are checked below
    // without waiting.
    EXPECT_EQ(connection.Connect(stopped), ConnectResult::Failed);
    EXPECT_LT(std::chrono::steady_clock::now() - begin, 2s);
    EXPECT_TRUE(view.has("box:Connect Fail."));
    EXPECT_TRUE(connection.canConnect());
}

TEST_F(SimConnection, LoginWithNoAnswerGivesUpAfterTenSeconds)
{
    start([](sim::RecorderConfig& config) { config.defaultScript.login = sim::LoginAnswer::Silent; });
    FakeConnectionView calls;
    RecorderConnection realLimits(calls); // the real 10-second limit
    const auto begin = std::chrono::steady_clock::now();
    ASSERT_EQ(realLimits.Connect(entry(*recorder, "admin", "1234")), ConnectResult::Started);
    // The wait is longer than the limit under test, so a late message fails on the measured time
    // below rather than by never being seen.
    ASSERT_TRUE(calls.waitForCall("box:Connect Fail.", 1, 20s));
    const auto took = std::chrono::steady_clock::now() - begin;
    EXPECT_GE(took, 10s);
    EXPECT_LT(took, 15s);
    EXPECT_TRUE(waitIdle(realLimits));
    EXPECT_TRUE(recorder->waitForClosed(1, 5s));

    // The same recorder now answers normally, and the same connection object is used again, which
    // shows that a timed-out login leaves it usable.
    recorder->setDefaultScript({});
    ASSERT_EQ(realLimits.Connect(entry(*recorder, "admin", "1234")), ConnectResult::Started);
    EXPECT_TRUE(waitLive(realLimits));
}

TEST_F(SimConnection, DropDuringLogin)
{
    start([](sim::RecorderConfig& config) { config.defaultScript.login = sim::LoginAnswer::Drop; });
    ASSERT_EQ(connection.Connect(entry(*recorder, "admin", "1234")), ConnectResult::Started);
    ASSERT_TRUE(view.waitForCall("box:Connect Fail."));
    EXPECT_TRUE(waitIdle(connection));

    // Dropped later in the chain: after the rights request.
    start([](sim::RecorderConfig& config) { config.defaultScript.dropAfterReceived = 2; });
    // The first half left the same box text in the view, and the wait below would otherwise be met
    // by it at once.
    view.clear();
    // A sub-user is needed here: the rights request is the second command of that login, so a drop
    // after two received commands falls right behind it.
    ASSERT_EQ(connection.Connect(entry(*recorder, "user", "1111")), ConnectResult::Started);
    ASSERT_TRUE(view.waitForCall("box:Connect Fail."));
    EXPECT_TRUE(waitIdle(connection));
    EXPECT_EQ(recorder->receivedCodes(1),
              (std::vector<uint32_t>{sim::CMD_LOGIN, sim::CMD_GET_USER_RIGHTS}));
}

TEST_F(SimConnection, AlarmAndMotionEvents)
{
    start();
    login();
    dvr::ConnectionState& state = connection.state();
    size_t mark = view.size();
    ASSERT_EQ(recorder->sendAlarm(0x5), 1);
    // The sound is the last of the four calls an event makes, so after it the list taken from the
    // mark is complete.
    ASSERT_TRUE(view.waitForCall("sound:223"));
    auto calls = view.callsFrom(mark);
    ASSERT_EQ(calls.size(), 4u);
    // The mask 0x5 has bits 0 and 2 set, channels 1 and 3. The status line and the event text name
    // only the highest, CH3, while the log line names both. The clock time varies, so only its
    // form is matched.
    EXPECT_TRUE(std::regex_match(calls[0],
                                 std::regex(R"(status:Alarm Event CH3 -- \d{2} : \d{2} : \d{2})")));
    EXPECT_EQ(calls[1], "log:127.0.0.1|Alarm Event CH1,3");
    EXPECT_EQ(calls[2].rfind("event:alarm:1:1:Alarm Event CH3 ", 0), 0u) << calls[2];
    EXPECT_EQ(state.eventIcons(), (dvr::EventIcons{0, 1, 0, 1, 0}));

    // Motion: icons merge, the values go to the window, the sound plays.
    ASSERT_EQ(recorder->sendMotion(0x3), 1);
    ASSERT_TRUE(view.waitForCall("sound:224"));
    // Against the icons after the alarm, the second value grows from 1 to 3 and the third from 0
    // to 2, while the fourth keeps the alarm's 1.
    EXPECT_EQ(state.eventIcons(), (dvr::EventIcons{0, 3, 2, 1, 0}));
    EXPECT_TRUE(view.has("log:127.0.0.1|Motion Event CH1,2"));
    // The sound comes last, so the event call is the one before it. rfind with position 0 tests
    // for a prefix, leaving out the time that follows.
    EXPECT_EQ(view.calls()[view.size() - 2].rfind("event:motion:1:1:Motion Event CH2 ", 0), 0u);

    // Bits above the recorder's 4 channels, and an empty mask, change nothing.
    mark = view.size();
    // 0x100 is bit 8, which would be channel 9.
    ASSERT_EQ(recorder->sendAlarm(0x100), 1);
    ASSERT_EQ(recorder->sendMotion(0), 1);
    // The log request serves as a marker: its answer is sent after both events, so when the text
    // shows up they have been handled. It must then be the only call since the mark, and no sleep
    // is needed.
    connection.sendCommand(dvr::logRequest());
    const std::string logText = "logtext:" + recorder->config().logText;
    ASSERT_TRUE(view.waitForCall(logText));
    EXPECT_EQ(view.callsFrom(mark), (std::vector<std::string>{logText}));

    // After Disconnect the icons are gone.
    connection.Disconnect();
    EXPECT_EQ(state.eventIcons(), dvr::EventIcons{});
}

TEST_F(SimConnection, SetGroupAnswersAndTheFailedSettingMessage)
{
    start();
    login();
    dvr::ConnectionState& state = connection.state();
    recorder->setSettingFailure(sim::CFG_ADMIN_PASSWORD);
    // The test raises the flag itself, so that seeing it down later shows that the group's answer
    // cleared it.
    state.setAnswerPending(true);
    connection.sendCommand(dvr::adminPasswordCommand("4321"));
    connection.sendCommand(dvr::groupEnd());
    ASSERT_TRUE(view.waitForCall("box:Error Set System PASSWORD!!!"));
    // Read without a wait: the flag has to be down by the time the box is shown.
    EXPECT_FALSE(state.answerPending());

    state.setAnswerPending(true);
    connection.sendCommand(dvr::settingCommand(CFG_TIME_FORMAT, int32_t{0}));
    connection.sendCommand(dvr::groupEnd());
    // A setting that succeeds shows no message, so the cleared flag is the only sign that the
    // answer came. The count below then still holds just the first group's box.
    ASSERT_TRUE(dvr::test::waitFor([&] { return !state.answerPending(); }));
    EXPECT_EQ(view.count("box:Error Set System PASSWORD!!!"), 1u);
}

TEST_F(SimConnection, RemoteSetupFillsTheMirror)
{
    start();
    login();
    dvr::ConnectionState& state = connection.state();
    ASSERT_EQ(connection.RequestAllSettings(), dvr::SetupRequestResult::Sent);
    // Sent says only that the request went out. The settings are copied after the completion is
    // seen, so that the copy is not taken from a half-filled mirror.
    ASSERT_TRUE(dvr::test::waitFor([&] { return state.takeSetupComplete(); }));
    const DvrSettings settings = state.settings();
    EXPECT_EQ(settings.system.videoFormat, 1);
    EXPECT_EQ(settings.system.timeFormat, 1);
    EXPECT_STREQ(settings.system.versionText.data(), "1.5.7");
    // The password is compared in its block form, the same one that a login entry carries.
    EXPECT_EQ(settings.system.adminPassword, dvr::loginPasswordBlock("1234"));
}

TEST_F(SimConnection, HealthAndLog)
{
    start();
    login();
    const dvr::ConnectionState& state = connection.state();
    connection.sendCommand(dvr::healthRequest());
    // The view is told only that a report came and the values are read from the state, whereas the
    // log text below travels in the call itself. The one network connection reported is this
    // viewer's.
    ASSERT_TRUE(view.waitForCall("health"));
    const HealthReport report = state.health();
    EXPECT_STREQ(report.version.data(), "1.5.7");
    EXPECT_EQ(report.networkConnections, 1);
    EXPECT_TRUE(state.healthReceived());

    connection.sendCommand(dvr::logRequest());
    EXPECT_TRUE(view.waitForCall("logtext:" + recorder->config().logText));
}

TEST_F(SimConnection, FaultyFramingFromTheRecorder)
{
    // The last field says whether the fault costs the connection. The first six must be survived,
    // a wrong sync or complement included; an oversize message or a drop within a body ends it.
    const struct {
        const char* name;
        sim::FaultKind kind;
        bool ends;
    } cases[] = {
        {"split header", sim::FaultKind::SplitHeader, false},
        {"zero length", sim::FaultKind::ZeroLength, false},
        {"negative length", sim::FaultKind::NegativeLength, false},
        {"unknown code first", sim::FaultKind::UnknownCodeBefore, false},
        {"bad sync", sim::FaultKind::BadSync, false},
        {"bad complement", sim::FaultKind::BadComplement, false},
        {"oversize length", sim::FaultKind::OversizeLength, true},
        {"oversize body", sim::FaultKind::OversizeBody, true},
        {"dropped mid-body", sim::FaultKind::DropMidBody, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        start([&](sim::RecorderConfig& config) {
            config.defaultScript.faults = {{sim::RSP_LOG_TEXT, c.kind, 0, 1}};
            config.logText = "LOG LINE";
        });
        // A new view and connection for each case let the call counts start from zero, and the new
        // simulator numbers this connection 1.
        FakeConnectionView calls;
        RecorderConnection viewer(calls, dvr::test::quickTiming());
        ASSERT_EQ(viewer.Connect(entry(*recorder, "admin", "1234")), ConnectResult::Started);
        ASSERT_TRUE(waitLive(viewer));
        viewer.sendCommand(dvr::logRequest());
        if (c.ends) {
            EXPECT_TRUE(recorder->waitForClosed(1, 5s));
            EXPECT_EQ(calls.countStartingWith("logtext:"), 0u);
            // Losing the connection this way does not reset connected(): it is still true here,
            // and the Disconnect at the end of the case is made from that state.
            EXPECT_TRUE(viewer.state().connected());
        } else {
            // A zero and a negative length are both taken as an empty body, so the text arrives
            // with nothing after its prefix.
            const bool empty =
                c.kind == sim::FaultKind::ZeroLength || c.kind == sim::FaultKind::NegativeLength;
            ASSERT_TRUE(calls.waitForCall(empty ? "logtext:" : "logtext:LOG LINE"));
            // The stream is still in step: the next request is answered in full.
            viewer.sendCommand(dvr::logRequest());
            // When the faulty answer was empty, this is the first full text. Otherwise the first
            // answer already counted as one, and waiting for only one would pass without the
            // second ever arriving.
            EXPECT_TRUE(calls.waitForCall("logtext:LOG LINE", empty ? 1 : 2));
        }
        viewer.Disconnect();
        recorder.reset();
    }
}

TEST_F(SimConnection, TwoHundredConnectionsLeaveNothingBehind)
{
    start();
    auto cycle = [&] {
        // Connections are numbered in the order they are accepted, so the one this cycle opens is
        // the count so far plus one.
        const int before = recorder->connectionsAccepted();
        login();
        connection.Disconnect();
        ASSERT_TRUE(recorder->waitForClosed(before + 1, 5s));
        connection.FinishDisconnect();
    };
    // One cycle runs before the measurement, so that anything set up once on first use is in the
    // baseline and is not taken for a leak.
    cycle();
    // The simulator reaps each closed connection's thread, so both sides settle.
    const auto before = dvr::test::ProcessResources::now();
    // An ASSERT inside the cycle leaves only the lambda or the login helper. The extra condition
    // stops the loop at the first failure instead of running into a timeout in every remaining
    // round.
    for (int i = 0; i < 200 && !HasFatalFailure(); ++i)
        cycle();
    EXPECT_TRUE(dvr::test::backTo(before));
    // The warm-up cycle and the 200 measured ones, with exactly one connection each.
    EXPECT_EQ(recorder->connectionsAccepted(), 201);
    EXPECT_EQ(recorder->openConnections(), 0);
}

} // namespace
