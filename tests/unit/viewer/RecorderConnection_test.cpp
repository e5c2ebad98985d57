// The recorder connection against a scripted loopback recorder: login chain,
// refusals, failed connects, cancelling, Disconnect's order and pauses, the
// hand-over seam, and that nothing leaks over many connections.

#include "tests/fixtures/ConnectionTestSupport.h"
#include "tests/unit/viewer/ScriptedRecorder.h"
#include "viewer/protocol/ClientCommands.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

namespace {

using namespace std::chrono_literals;
using dvr::ConnectResult;
using dvr::RecorderConnection;
using dvr::test::Bytes;
using dvr::test::FakeConnectionView;
using dvr::test::ScriptedRecorder;

bool contains(const std::vector<uint32_t>& codes, uint32_t code)
{
    return std::find(codes.begin(), codes.end(), code) != codes.end();
}

// The index of the first call equal to `call`, or -1.
long indexOf(const std::vector<std::string>& calls, const std::string& call)
{
    // Call logs are compared by position in these tests, so the first hit counts even when the
    // same text is logged again later.
    const auto it = std::find(calls.begin(), calls.end(), call);
    // An absent call gives -1, which sorts before every real index. A check such as "status > box"
    // is therefore false when both are absent, since -1 > -1 does not hold.
    return it == calls.end() ? -1 : static_cast<long>(it - calls.begin());
}

// Supplies one recorder and one recording view per test. A test creates its RecorderConnection as
// a local, so it is destroyed before these members, and its background work can still reach the
// view and the peer while it winds down.
class Connection : public testing::Test {
protected:
    // Brings a connection up to the settled live view. The ASSERT macros return from this helper
    // alone, not from the calling test, so a caller that loops has to look at HasFatalFailure()
    // itself.
    void openLive(RecorderConnection& connection, const std::string& user = "admin")
    {
        ASSERT_EQ(connection.Connect(dvr::test::entryFor(user, peer.basePort())),
                  ConnectResult::Started);
        // Started means just that the attempt is under way. The login goes on in another thread,
        // so the state has to be polled.
        ASSERT_TRUE(dvr::test::waitFor([&] { return connection.state().liveOpen(); }));
        // The full-frame flag is the hand-over's last step: once it has arrived,
        // the timers and texts of the opening have all been issued.
        ASSERT_TRUE(peer.waitForCode(CMD_VIEW_FULL_FRAME));
    }

    ScriptedRecorder peer;
    FakeConnectionView view;
};

// Checks the shortest login chain from both ends: the commands the recorder receives and the calls
// the window gets. The administrator skips the rights request, so the recorder information is
// asked for directly after the login.
TEST_F(Connection, AdministratorLogsInWithoutRightsAndOpensTheLiveView)
{
    ASSERT_TRUE(peer.listening());
    RecorderConnection connection(view, dvr::test::quickTiming());
    IniSettings settings;
    // This setting travels as the body of the full-frame command: the text "0" arrives below as a
    // four-byte little-endian zero.
    settings.viewFrame = "0";
    connection.setLocalSettings(settings);
    const ConnectInfo entry = dvr::test::entryFor("admin", peer.basePort());
    ASSERT_EQ(connection.Connect(entry), ConnectResult::Started);
    // Waiting for the last command of the chain makes the exact comparisons of codes and view
    // calls below repeatable.
    ASSERT_TRUE(peer.waitForCode(CMD_VIEW_FULL_FRAME));
    ASSERT_TRUE(dvr::test::waitFor([&] { return connection.state().liveOpen(); }));

    // What reached the recorder, in order, and the login body byte for byte.
    const auto received = peer.received();
    // Has to be an ASSERT, because elements 0 and 4 are indexed below.
    ASSERT_GE(received.size(), 5u);
    // Equality of the whole list also proves that no CMD_GET_USER_RIGHTS was sent for the
    // administrator.
    EXPECT_EQ(peer.codes(), (std::vector<uint32_t>{CMD_LOGIN, CMD_GET_DVR_INFO, CMD_GET_CAMERA_IDS,
                                                   CMD_GROUP_END, CMD_VIEW_FULL_FRAME}));
    // The body is 48 bytes: the user id from byte 0, padded with zeros up to byte 15, then the
    // password block from byte 16.
    Bytes login(48, 0);
    std::memcpy(login.data(), "admin", 5);
    std::copy(entry.passwordBlock.begin(), entry.passwordBlock.end(), login.begin() + 16);
    EXPECT_EQ(received[0].body, login);
    EXPECT_EQ(received[4].body, dvr::test::le32(0));

    const dvr::ConnectionState& state = connection.state();
    EXPECT_TRUE(state.connected());
    EXPECT_TRUE(state.isAdmin());
    EXPECT_EQ(state.channelCount(), 4);
    EXPECT_EQ(state.sharedChannelCount(), 4);
    EXPECT_EQ(state.dvrVersion(), 157);
    // Zero means no inactivity logout, which is why the expected calls below hold no start of
    // timer 966.
    EXPECT_EQ(state.logoutTime(), 0);
    EXPECT_TRUE(state.hasRight(dvr::UserRight::Setup));
    EXPECT_EQ(connection.host(), "127.0.0.1");

    const auto calls = view.calls();
    // The complete list in order. An additional status, log line or timer fails the test as much
    // as a missing one does.
    const std::vector<std::string> expected = {
        "status:Connection.........", "status:Login Pass", "status:Connect Success.",
        "log:127.0.0.1|Connect Success.", "checks", "start:964:2000"};
    EXPECT_EQ(calls, expected);
}

// The administrator is recognised without regard to case but by the whole name: "aDmIn" counts,
// while "admin1" and "adm" are ordinary users and must fetch their rights.
TEST_F(Connection, UserIdsThatAreTheAdministratorAskForNoRights)
{
    const struct {
        const char* user;
        bool admin;
    } cases[] = {{"admin", true}, {"ADMIN", true}, {"aDmIn", true}, {"admin1", false},
                 {"adm", false},  {"user", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.user);
        // Each case gets its own recorder and view, so codes from one user cannot satisfy the wait
        // of the next.
        ScriptedRecorder recorder;
        FakeConnectionView calls;
        RecorderConnection connection(calls, dvr::test::quickTiming());
        ASSERT_EQ(connection.Connect(dvr::test::entryFor(c.user, recorder.basePort())),
                  ConnectResult::Started);
        // The camera ids are requested after both the optional rights request and the recorder
        // information, so codes[1] exists and the rights question is settled by now.
        ASSERT_TRUE(recorder.waitForCode(CMD_GET_CAMERA_IDS));
        const auto codes = recorder.codes();
        EXPECT_EQ(contains(codes, CMD_GET_USER_RIGHTS), !c.admin);
        // codes[0] is the login. The next code shows which branch was taken: the rights come
        // before the recorder information for an ordinary user and are left out for the
        // administrator.
        EXPECT_EQ(codes[1], c.admin ? CMD_GET_DVR_INFO : CMD_GET_USER_RIGHTS);
        EXPECT_EQ(connection.state().isAdmin(), c.admin);
        if (!c.admin) {
            // The rights request carries the user id field as typed (16 bytes).
            const auto received = recorder.received();
            Bytes id(16, 0);
            std::memcpy(id.data(), c.user, std::strlen(c.user));
            EXPECT_EQ(received[1].body, id);
        }
    }
}

// Follows a rights reply into the state: single rights, logout time and hidden channels, and then
// one command that the missing Setup right must block.
TEST_F(Connection, SubUserRightsLogoutTimeAndHiddenChannels)
{
    ScriptedRecorder::Script script;
    // The first 0 withholds Setup and the two 1s grant Search and Ptz. Logout code 3 becomes
    // 900000 ms, or 15 minutes. The mask 0x0005 has bits 0 and 2 set, which hides channels 1 and
    // 3, since bit n stands for channel n + 1.
    script.rights = dvr::test::rightsBody(0, 1, 1, 3, 0x0005);
    script.dvrInfo = dvr::test::dvrInfoBody(8, "1.5.6");
    peer.setScript(script);
    RecorderConnection connection(view, dvr::test::quickTiming());
    openLive(connection, "guest");

    const dvr::ConnectionState& state = connection.state();
    EXPECT_FALSE(state.isAdmin());
    EXPECT_EQ(state.logoutTime(), 900000);
    EXPECT_EQ(state.channelCount(), 8);
    // The version is the digits of the text read as one number: "1.5.6" gives 156.
    EXPECT_EQ(state.dvrVersion(), 156);
    EXPECT_FALSE(state.hasRight(dvr::UserRight::Setup));
    EXPECT_TRUE(state.hasRight(dvr::UserRight::Search));
    EXPECT_TRUE(state.hasRight(dvr::UserRight::Ptz));
    EXPECT_TRUE(state.channelHidden(1));
    EXPECT_FALSE(state.channelHidden(2));
    EXPECT_TRUE(state.channelHidden(3));
    // Timer 966 is the inactivity timer, and it is started with the logout time in milliseconds.
    EXPECT_TRUE(view.has("start:966:900000"));
    // The additional rights exchange must not make the window announce the login a second time.
    EXPECT_EQ(view.count("status:Login Pass"), 1u);
    // The refusal is decided from the stored rights, before anything is sent, so the recorder's
    // count stays at zero.
    EXPECT_EQ(connection.RequestAllSettings(), dvr::SetupRequestResult::NotAuthorized);
    EXPECT_EQ(peer.countOf(CMD_GET_ALL_SETTINGS), 0u);
}

// Code 7 has no logout time of its own. It must come out as 0, and a time of 0 must not start
// timer 966 at all.
TEST_F(Connection, LogoutCodeOutsideTheTableGivesNoInactivityTimer)
{
    ScriptedRecorder::Script script;
    script.rights = dvr::test::rightsBody(1, 1, 1, 7);
    peer.setScript(script);
    RecorderConnection connection(view, dvr::test::quickTiming());
    openLive(connection, "guest");
    EXPECT_EQ(connection.state().logoutTime(), 0);
    for (const std::string& call : view.calls())
        EXPECT_EQ(call.rfind("start:966", 0), std::string::npos) << call;
}

// The first byte of a full reply selects the channel count: 4 gives 4, 8 and 129 give 8, and 22
// gives 16. Replies of 32, 40 or 0 bytes are taken as an older recorder with 16 channels and
// version 0, whatever they contain: the 40-byte one is filled with 0x04 and still gives 16.
TEST_F(Connection, ModelsAndOlderRecorders)
{
    const struct {
        Bytes info;
        int channels;
        int32_t version;
        bool old;
    } cases[] = {
        {dvr::test::dvrInfoBody(4, "1.5.7"), 4, 157, false},
        {dvr::test::dvrInfoBody(8, "2.0.1"), 8, 201, false},
        {dvr::test::dvrInfoBody(129, "1.5.6"), 8, 156, false},
        {dvr::test::dvrInfoBody(22, "1.5.7"), 16, 157, false},
        {dvr::test::dvrInfoBody(0x1216, "1.5.7"), 16, 157, false}, // only the low byte counts
        {Bytes(32, 0x16), 16, 0, true},                             // a 32-byte reply
        {Bytes(40, 0x04), 16, 0, true},
        {Bytes(), 16, 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.info.size() << " bytes, " << c.channels);
        ScriptedRecorder::Script script;
        script.dvrInfo = c.info;
        ScriptedRecorder recorder(script);
        FakeConnectionView calls;
        dvr::test::RecordingHooks hooks;
        RecorderConnection connection(calls, dvr::test::quickTiming());
        // Must be set before Connect, because the opener is called from the login's own thread as
        // soon as the recorder information has been accepted.
        connection.setChannelOpener(&hooks);
        ASSERT_EQ(connection.Connect(dvr::test::entryFor("admin", recorder.basePort())),
                  ConnectResult::Started);
        ASSERT_TRUE(dvr::test::waitFor([&] { return connection.state().liveOpen(); }));
        EXPECT_EQ(connection.state().channelCount(), c.channels);
        // The count handed to the opener has to agree with the state, as it decides how many
        // channels are opened.
        EXPECT_EQ(hooks.names().front(), "open:" + std::to_string(c.channels));
        EXPECT_EQ(connection.state().dvrVersion(), c.version);
        const auto seen = calls.calls();
        const long box = indexOf(seen, "box:Old DVR Version Please New Version Update !!!");
        const long status = indexOf(seen, "status:Old DVR Version Please New Version Update !!!");
        EXPECT_EQ(box >= 0, c.old);
        // For an old recorder the status text follows the box. For a current one both indices are
        // -1 and the comparison is false, as c.old requires.
        EXPECT_EQ(status > box, c.old);
        if (c.old) {
            // An old recorder is warned about but still connected: the warning comes first and the
            // normal success text follows.
            EXPECT_LT(status, indexOf(seen, "status:Connect Success."));
        }
    }
}

// Covers the three ways a recorder is turned away: login refused, no free connection, and a model
// that is not accepted. The last one passes the login and fails on the recorder information, so it
// exercises a later point of the chain.
TEST_F(Connection, RefusalsReturnToIdleAndConnectWorksAgain)
{
    const struct {
        uint32_t answer;
        Bytes info;
        const char* status;
    } cases[] = {
        {RSP_LOGIN_FAILED, dvr::test::dvrInfoBody(4, "1"), "Fail Login"},
        {RSP_CONNECTION_FULL, dvr::test::dvrInfoBody(4, "1"), "Connection Full."},
        {RSP_LOGIN_OK, dvr::test::dvrInfoBody(1, "1.5.7"), "ERROR INVALID MODEL!!!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        ScriptedRecorder::Script script;
        script.loginAnswer = c.answer;
        script.dvrInfo = c.info;
        ScriptedRecorder recorder(script);
        FakeConnectionView calls;
        dvr::test::RecordingHooks hooks;
        RecorderConnection connection(calls, dvr::test::quickTiming());
        connection.setChannelOpener(&hooks);
        connection.setDisconnectSteps(&hooks);
        ASSERT_EQ(connection.Connect(dvr::test::entryFor("admin", recorder.basePort())),
                  ConnectResult::Started);
        ASSERT_TRUE(calls.waitForCall(std::string("status:") + c.status));
        // Checked from the recorder's side, since a state that merely says "idle" would not show
        // that the socket was closed.
        ASSERT_TRUE(recorder.waitForClosed()) << "the control connection stays open";
        // The status text is issued before the attempt has fully ended, so the return to idle must
        // be waited for rather than read once.
        ASSERT_TRUE(dvr::test::waitFor([&] { return connection.canConnect(); }));
        EXPECT_FALSE(connection.state().connected());
        // A refusal has its own text. "Connect Fail." is for attempts that got no usable answer.
        EXPECT_FALSE(calls.has("status:Connect Fail."));
        EXPECT_TRUE(hooks.names().empty()) << "no channel may open";

        // CONNECT works again, and this time the recorder lets us in.
        recorder.setScript({});
        ASSERT_EQ(connection.Connect(dvr::test::entryFor("admin", recorder.basePort())),
                  ConnectResult::Started);
        ASSERT_TRUE(dvr::test::waitFor([&] { return connection.state().liveOpen(); }));
        // Two accepted connections on the same recorder: the refused one and the successful one.
        EXPECT_EQ(recorder.accepted(), 2);
    }
}

// Connect is ignored while a search is running and while a connection exists, and Reconnect obeys
// the second condition too. Ignored is distinct from Failed.
TEST_F(Connection, ConnectGuardAndReconnectGuard)
{
    RecorderConnection connection(view, dvr::test::quickTiming());
    connection.state().setSearching(true);
    EXPECT_FALSE(connection.canConnect());
    EXPECT_EQ(connection.Connect(dvr::test::entryFor("admin", peer.basePort())),
              ConnectResult::Ignored);
    connection.state().setSearching(false);
    openLive(connection);
    EXPECT_EQ(connection.Connect(dvr::test::entryFor("admin", peer.basePort())),
              ConnectResult::Ignored);
    EXPECT_EQ(connection.Reconnect(), ConnectResult::Ignored);
    // The three ignored calls did not reach the recorder; the one accepted connection is from
    // openLive.
    EXPECT_EQ(peer.accepted(), 1);
}

// The TCP connect itself runs inside Connect, so a refusal comes back as the return value Failed
// and not as a later event.
TEST_F(Connection, RefusedConnectFailsAtOnce)
{
    // Filled from a listener that is closed at the end of the inner block. The control port is the
    // base port plus 17, hence the subtraction: a listener on port 40017 gives the base 40000.
    int32_t base = 0;
    {
        // A port that was free a moment ago: nobody listens there now.
        auto listener = dvr::net::TcpListener::listen(dvr::net::Endpoint::loopback(0));
        ASSERT_TRUE(listener);
        base = listener.socket->port() - 17;
    }
    RecorderConnection connection(view, dvr::test::quickTiming());
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(connection.Connect(dvr::test::entryFor("admin", base)), ConnectResult::Failed);
    // Separates an immediate refusal from running into the connect time limit.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
    // The status "Connect Fail." is set both before and after the box, and the refresh comes last.
    // The order is compared exactly.
    const std::vector<std::string> expected = {
        "status:Connection.........", "status:Connect Fail.", "log:127.0.0.1|Connect Fail.",
        "box:Connect Fail.",          "status:Connect Fail.", "refresh"};
    EXPECT_EQ(view.calls(), expected);
    EXPECT_TRUE(connection.canConnect());
    EXPECT_FALSE(connection.state().connecting());
}

// Errors that occur before any connection can be made must take the same path as a refused
// connect, box included, and leave the connection ready for another try.
TEST_F(Connection, UnresolvableHostAndBadPortFailLikeAConnect)
{
    RecorderConnection connection(view, dvr::test::quickTiming());
    // Names under .invalid are reserved and do not resolve, so this does not depend on the network
    // the test runs in.
    EXPECT_EQ(connection.Connect(dvr::test::entryFor("admin", peer.basePort(), "no-such-host.invalid")),
              ConnectResult::Failed);
    // With no address to replace it, the host stays as it was typed.
    EXPECT_EQ(connection.host(), "no-such-host.invalid");
    EXPECT_TRUE(view.has("box:Connect Fail."));
    // Without this the box from the unresolved name would satisfy the next check.
    view.clear();
    // The control port would be 65530 + 17 = 65547, which is beyond the largest port number,
    // 65535.
    EXPECT_EQ(connection.Connect(dvr::test::entryFor("admin", 65530)), ConnectResult::Failed);
    EXPECT_TRUE(view.has("box:Connect Fail."));
    EXPECT_EQ(connection.Connect(dvr::test::entryFor("admin", 0)), ConnectResult::Failed);
    EXPECT_TRUE(connection.canConnect());
}

// A name is replaced by its address in every place that hands out the host, so log lines and the
// stored entry show the dotted form.
TEST_F(Connection, HostNameBecomesItsDottedIpv4Address)
{
    RecorderConnection connection(view, dvr::test::quickTiming());
    openLive(connection);
    ASSERT_EQ(connection.host(), "127.0.0.1");
    dvr::RecorderConnection byName(view, dvr::test::quickTiming());
    ScriptedRecorder second;
    // "localhost" can also stand for an IPv6 address; the checks below require the IPv4 one.
    ASSERT_EQ(byName.Connect(dvr::test::entryFor("admin", second.basePort(), "localhost")),
              ConnectResult::Started);
    EXPECT_EQ(byName.host(), "127.0.0.1");
    EXPECT_EQ(byName.resolvedHost(), "127.0.0.1");
    EXPECT_EQ(byName.connectInfo().host, "127.0.0.1");
}

TEST_F(Connection, ConnectThatIsNeverAcceptedGivesUpAfterThreeSeconds)
{
    // A listener whose accept queue is full drops further connection requests,
    // so the connect neither succeeds nor is refused.
    auto listener = dvr::net::TcpListener::listen(dvr::net::Endpoint::loopback(0), 0);
    ASSERT_TRUE(listener);
    // Keeps the client sockets open. If they were closed inside the loop, the queue might not stay
    // full for the connect under test.
    std::vector<std::unique_ptr<dvr::net::TcpSocket>> queued;
    for (int i = 0; i < 16; ++i) {
        // Connects until one attempt gets no answer within 300 ms, which is the sign that the
        // queue is full.
        auto client = dvr::net::TcpSocket::connect(listener.socket->localEndpoint(), 300ms);
        if (!client)
            break;
        queued.push_back(std::move(client.socket));
    }
    // If all 16 attempts succeed, the queue is not full and the timing below would prove nothing,
    // so the test stops here.
    ASSERT_LT(queued.size(), 16u) << "the accept queue never filled";

    RecorderConnection connection(view); // the real 3-second limit
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(connection.Connect(dvr::test::entryFor("admin", listener.socket->port() - 17)),
              ConnectResult::Failed);
    const auto took = std::chrono::steady_clock::now() - start;
    // The lower bound sits 100 ms under the 3-second limit to allow for timer tolerance. The wide
    // upper bound leaves room for a busy machine.
    EXPECT_GE(took, 2900ms);
    EXPECT_LT(took, 8s);
    EXPECT_TRUE(view.has("box:Connect Fail."));
    EXPECT_TRUE(connection.canConnect());
}

// Here the TCP connect succeeds, so Connect returns Started and the failure arrives later through
// the view. Each case breaks off at a different point before the live view opens, and all must end
// in the same box, log line and idle state.
TEST_F(Connection, LoginWithoutAnswerOrDroppedBeforeTheLiveViewFails)
{
    // Each entry names just the field that differs; the rest keep the defaults of a recorder that
    // lets the viewer in. The last case sends a message with an empty body whose stated length is
    // 0x7FFFFFFF, which must end the attempt.
    const struct {
        const char* name;
        ScriptedRecorder::Script script;
    } cases[] = {
        {"no answer to the login", {.loginAnswer = 0}},
        {"dropped at the login", {.dropOnLogin = true}},
        {"no recorder information", {.answerDvrInfo = false}},
        {"oversize body during the login",
         {.beforeLoginAnswer = dvr::test::wireMessage(RSP_LOG_TEXT, {}, 0x7FFFFFFF)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedRecorder recorder(c.script);
        FakeConnectionView calls;
        dvr::test::RecordingHooks hooks;
        dvr::ViewerTiming timing = dvr::test::quickTiming();
        // Short enough to test, long enough to measure: the two silent cases must last at least
        // this long.
        timing.loginAnswerLimit = 500ms;
        RecorderConnection connection(calls, timing);
        connection.setChannelOpener(&hooks);
        const auto start = std::chrono::steady_clock::now();
        ASSERT_EQ(connection.Connect(dvr::test::entryFor("admin", recorder.basePort())),
                  ConnectResult::Started);
        ASSERT_TRUE(calls.waitForCall("box:Connect Fail."));
        ASSERT_TRUE(dvr::test::waitFor([&] { return connection.canConnect(); }));
        // Applies to the recorder that stays silent at the login and to the one that leaves out
        // its information, so the limit also covers the wait after a successful login. The other
        // two cases may fail sooner.
        if (c.script.loginAnswer == 0 || !c.script.answerDvrInfo) {
            EXPECT_GE(std::chrono::steady_clock::now() - start, 500ms);
        }
        EXPECT_TRUE(recorder.waitForClosed());
        EXPECT_TRUE(calls.has("log:127.0.0.1|Connect Fail."));
        // The refresh must come after the box and the texts, so that the window is redrawn in its
        // final state.
        EXPECT_EQ(calls.calls().back(), "refresh");
        EXPECT_TRUE(hooks.names().empty());
        EXPECT_FALSE(connection.state().connected());

        // An empty script restores the normal answers, which shows that nothing of the failed
        // attempt blocks the next one.
        recorder.setScript({});
        ASSERT_EQ(connection.Connect(dvr::test::entryFor("admin", recorder.basePort())),
                  ConnectResult::Started);
        ASSERT_TRUE(dvr::test::waitFor([&] { return connection.state().liveOpen(); }));
    }
}

// Cancelling before the live view opens is the short form of Disconnect: the connection is idle as
// soon as the call returns.
TEST_F(Connection, DisconnectCancelsAnAttemptStillLoggingIn)
{
    peer.setScript({.loginAnswer = 0});
    RecorderConnection connection(view); // real limits: the cancel must not wait for them
    ASSERT_EQ(connection.Connect(dvr::test::entryFor("admin", peer.basePort())),
              ConnectResult::Started);
    // Makes sure the cancel lands while the connection is waiting for the login answer and not
    // earlier.
    ASSERT_TRUE(peer.waitForCode(CMD_LOGIN));
    const auto start = std::chrono::steady_clock::now();
    connection.Disconnect();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
    EXPECT_TRUE(connection.canConnect());
    EXPECT_TRUE(peer.waitForClosed());
    EXPECT_TRUE(view.has("status:Disconnect."));
    EXPECT_FALSE(view.has("box:Connect Fail."));
    // Timer 962 belongs to closing an established connection. It is not started here, so no
    // FinishDisconnect is needed before the next Connect.
    EXPECT_FALSE(view.has("start:962:2000"));

    peer.setScript({});
    ASSERT_EQ(connection.Connect(dvr::test::entryFor("admin", peer.basePort())),
              ConnectResult::Started);
    ASSERT_TRUE(dvr::test::waitFor([&] { return connection.state().liveOpen(); }));
}

TEST_F(Connection, DisconnectCancelsWhileTheChannelsOpen)
{
    dvr::test::RecordingHooks hooks;
    RecorderConnection connection(view, dvr::test::quickTiming());
    // Atomic because the hook sets it on the connection's thread while the test polls it on its
    // own.
    std::atomic<bool> opening{false};
    hooks.onOpen = [&](RecorderConnection& c, int) {
        opening.store(true);
        // Holds the opening until Disconnect asks for a stop. Disconnect therefore has to raise
        // that request before it waits for this thread, or it would be held up until this wait
        // gave up.
        dvr::test::waitFor([&] { return c.stopRequested(); });
        return dvr::ChannelOpenResult{};
    };
    connection.setChannelOpener(&hooks);
    connection.setDisconnectSteps(&hooks);
    ASSERT_EQ(connection.Connect(dvr::test::entryFor("admin", peer.basePort())),
              ConnectResult::Started);
    ASSERT_TRUE(dvr::test::waitFor([&] { return opening.load(); }));
    connection.Disconnect();
    // The hook returned an ordinary result, yet a stop requested meanwhile must keep the live view
    // from being declared open.
    EXPECT_FALSE(connection.state().liveOpen());
    EXPECT_EQ(hooks.count("joinChannels"), 1u);
    EXPECT_EQ(hooks.count("stopChannels:4"), 1u);
    // Unlike a cancel during the login, this one runs the channel steps and the closing timer, so
    // FinishDisconnect is needed to get back to idle.
    EXPECT_TRUE(view.has("start:962:2000"));
    EXPECT_FALSE(view.has("status:Connect Success."));
    connection.FinishDisconnect();
    EXPECT_TRUE(connection.canConnect());
}

// Pins the whole teardown with everything switched on: talk, a health report and an inactivity
// timer, each of which adds steps that other tests show to be left out.
TEST_F(Connection, DisconnectRunsItsStepsInOrderWithItsPauses)
{
    ScriptedRecorder::Script script;
    script.rights = dvr::test::rightsBody(1, 1, 1, 1); // logout after 5 minutes
    peer.setScript(script);
    dvr::ViewerTiming timing; // the real pauses
    dvr::test::RecordingHooks hooks;
    RecorderConnection connection(view, timing);
    // With talk on, the teardown must also send CMD_TALK_OFF.
    hooks.talkOn = true;
    connection.setChannelOpener(&hooks);
    connection.setDisconnectSteps(&hooks);
    openLive(connection, "user");
    // One health report marks the health window as shown, which brings stopHealthRefresh and
    // hideHealthWindow into the teardown.
    ASSERT_TRUE(peer.send(RSP_HEALTH, Bytes(116, 1)));
    ASSERT_TRUE(view.waitForCall("health"));
    // Everything logged from this position on belongs to Disconnect.
    const size_t before = view.size();
    hooks.clear();

    connection.Disconnect();

    // The stop steps come before the join steps: the channels and the audio are told to end first,
    // and only then does the teardown wait for them.
    const std::vector<std::string> expected = {
        "stopRecording", "stopHealthRefresh", "hideHealthWindow", "reapplyLayout:4",
        "stopChannels:4", "stopAudio", "joinChannels", "joinAudio", "clearTalk"};
    EXPECT_EQ(hooks.names(), expected);
    // A pause of 500 ms lies between stopping the refresh and hiding the window.
    EXPECT_GE(hooks.timeOf("hideHealthWindow") - hooks.timeOf("stopHealthRefresh"), 500ms);
    // 400 ms after audio off, 200 ms after talk off, 50 ms after each of the
    // 4 streams, the control, the audio and the talk socket.
    EXPECT_GE(hooks.timeOf("joinChannels") - hooks.timeOf("stopAudio"), 400ms + 200ms + 7 * 50ms);
    EXPECT_FALSE(connection.state().healthShown());

    // Once the recorder has seen the close, no further command can arrive, so the copy taken next
    // is complete.
    ASSERT_TRUE(peer.waitForClosed());
    const auto received = peer.received();
    auto find = [&](uint32_t code) {
        return std::find_if(received.begin(), received.end(),
                            [&](const auto& m) { return m.code == code; });
    };
    const auto audioOff = find(CMD_AUDIO_OFF);
    const auto talkOff = find(CMD_TALK_OFF);
    ASSERT_NE(audioOff, received.end());
    ASSERT_NE(talkOff, received.end());
    // Both iterators point into the same list, which is in order of arrival, so a smaller one
    // means the command came earlier.
    EXPECT_LT(audioOff, talkOff);
    // Measured by arrival at the recorder, hence a bound 50 ms below the actual pause of 400 ms.
    EXPECT_GE(talkOff->time - audioOff->time, 350ms);

    // Timer 966 is stopped here because the user's rights had started it. The closing timer 962 is
    // started last, when the teardown is complete.
    const std::vector<std::string> after = {"stop:967",
                                            "status:Disconnect.",
                                            "log:127.0.0.1|Disconnect.",
                                            "refresh",
                                            "stop:966",
                                            "start:962:2000"};
    EXPECT_EQ(view.callsFrom(before), after);

    // Closing: still connected until timer 962 fires; a second DISCON does nothing.
    EXPECT_TRUE(connection.state().connected());
    // Closing is a state of its own: the connection is no longer usable, but a new Connect must
    // still wait.
    EXPECT_FALSE(connection.canConnect());
    connection.Disconnect();
    EXPECT_EQ(view.callsFrom(before), after);
    connection.FinishDisconnect();
    EXPECT_FALSE(connection.state().connected());
    EXPECT_FALSE(connection.state().connecting());
    EXPECT_TRUE(connection.canConnect());
}

// Shows which teardown steps depend on the state: an idle Disconnect does nothing, talk off needs
// talk to be on, and the health window steps need a report to have come. Audio off is sent
// regardless.
TEST_F(Connection, NoTalkOffWhenNotTalkingAndNothingBeforeConnecting)
{
    dvr::test::RecordingHooks hooks;
    RecorderConnection connection(view, dvr::test::quickTiming());
    connection.setDisconnectSteps(&hooks);
    connection.Disconnect(); // idle: nothing at all
    EXPECT_TRUE(view.calls().empty());
    EXPECT_TRUE(hooks.names().empty());
    openLive(connection);
    connection.Disconnect();
    ASSERT_TRUE(peer.waitForClosed());
    EXPECT_EQ(peer.countOf(CMD_AUDIO_OFF), 1u);
    EXPECT_EQ(peer.countOf(CMD_TALK_OFF), 0u);
    EXPECT_EQ(hooks.count("stopHealthRefresh"), 0u);
    // The health poll stops also when no report has come (HEALTH may have
    // been pressed a moment before).
    const auto calls = view.calls();
    EXPECT_NE(std::find(calls.begin(), calls.end(), "stop:967"), calls.end());
}

// When channels fail to open, the connection does not tear itself down on its own thread. It asks
// the window, stays connected until the window calls Disconnect, and does not report success.
TEST_F(Connection, FailedChannelsAskTheWindowToDisconnect)
{
    // A stream listener standing in for channel 1 of the recorder.
    auto streams = dvr::net::TcpListener::listen(dvr::net::Endpoint::loopback(0));
    ASSERT_TRUE(streams);
    dvr::test::RecordingHooks hooks;
    RecorderConnection connection(view, dvr::test::quickTiming());
    // Keeps the recorder's end of the stream alive after the hook returns, so that the close can
    // be observed later.
    std::unique_ptr<dvr::net::TcpSocket> recorderSide;
    hooks.onOpen = [&](RecorderConnection& c, int) {
        auto socket = dvr::net::TcpSocket::connect(streams.socket->localEndpoint(), 1s);
        c.setStreamSocket(1, std::move(socket.socket));
        // Connecting first and accepting afterwards works on one thread, because the listener's
        // queue completes the connect before accept is called.
        recorderSide = std::move(streams.socket->accept(1s).socket);
        // The 2 reports failed channels, in contrast to the default result, which lets the opening
        // go on.
        return dvr::ChannelOpenResult{2};
    };
    connection.setChannelOpener(&hooks);
    connection.setDisconnectSteps(&hooks);
    ASSERT_EQ(connection.Connect(dvr::test::entryFor("admin", peer.basePort())),
              ConnectResult::Started);
    ASSERT_TRUE(view.waitForCall("disconnect"));
    EXPECT_TRUE(connection.state().connected());
    EXPECT_FALSE(connection.state().liveOpen());
    EXPECT_FALSE(view.has("status:Connect Success."));
    // The stream given to the connection is still held at this point; it is Disconnect that
    // releases it.
    ASSERT_NE(connection.streamSocket(1), nullptr);
    ASSERT_NE(recorderSide, nullptr);

    connection.Disconnect(); // what the window does on the UI thread
    EXPECT_EQ(connection.streamSocket(1), nullptr);
    uint8_t byte = 0;
    size_t got = 0;
    // Reading "closed" at the far end proves that the socket was really shut, not merely dropped
    // from the connection's list.
    EXPECT_EQ(recorderSide->receiveSome({&byte, 1}, got), dvr::net::NetResult::closed);
    EXPECT_EQ(hooks.count("joinChannels"), 1u);
    EXPECT_TRUE(view.has("status:Disconnect."));
}

// After the live view has opened, replies that belong to the login must be ignored. Acting on them
// would change the channel count under running streams or end the connection.
TEST_F(Connection, LoginRepliesAfterTheHandOverChangeNothing)
{
    dvr::test::RecordingHooks hooks;
    RecorderConnection connection(view, dvr::test::quickTiming());
    connection.setChannelOpener(&hooks);
    openLive(connection);
    // During a login this would mean 16 channels, and the refusal after it would end the attempt.
    ASSERT_TRUE(peer.send(RSP_DVR_INFO, dvr::test::dvrInfoBody(22, "9.9.9")));
    ASSERT_TRUE(peer.send(RSP_LOGIN_FAILED));
    // Serves as a marker: messages on one connection are handled in order, so once this text
    // shows, the two before it have been dealt with.
    ASSERT_TRUE(peer.send(RSP_LOG_TEXT, {'o', 'k', 0}));
    ASSERT_TRUE(view.waitForCall("logtext:ok"));
    EXPECT_EQ(hooks.count("open:4"), 1u);
    EXPECT_EQ(connection.state().channelCount(), 4);
    // connecting() stays true for as long as the live view is open; it turns false again at
    // FinishDisconnect.
    EXPECT_TRUE(connection.state().connecting());
    EXPECT_FALSE(view.has("status:Fail Login"));
}

// Reconnect takes no entry and reuses that of the last Connect. It hides the search window first
// and then follows the normal path.
TEST_F(Connection, ReconnectUsesTheStoredEntry)
{
    RecorderConnection connection(view, dvr::test::quickTiming());
    openLive(connection);
    connection.Disconnect();
    connection.FinishDisconnect();
    view.clear();
    ASSERT_EQ(connection.Reconnect(), ConnectResult::Started);
    // The recorder counts codes across connections, so the second login is the one made by
    // Reconnect.
    ASSERT_TRUE(peer.waitForCode(CMD_LOGIN, 2));
    ASSERT_TRUE(dvr::test::waitFor([&] { return view.count("start:964:2000") == 2; }));
    // The repaint timer follows the login request, and again the live view.
    const auto calls = view.calls();
    EXPECT_EQ(calls[0], "hideSearch");
    EXPECT_EQ(calls[1], "status:Connection.........");
    EXPECT_EQ(peer.accepted(), 2);
    EXPECT_TRUE(dvr::test::waitFor([&] { return connection.state().connected(); }));
}

// Two threads send large messages at once, each filled with its own byte. If sends were not
// serialised, a body would contain both fill bytes or the framing would break.
TEST_F(Connection, SendsNeverInterleaveAndAClosedPeerRaisesNoSignal)
{
    RecorderConnection connection(view, dvr::test::quickTiming());
    openLive(connection);
    const size_t before = peer.received().size();
    constexpr int kPerThread = 200;
    auto sender = [&](uint8_t fill) {
        for (int i = 0; i < kPerThread; ++i) {
            // The sizes run from 20000 to 20199 bytes, so every message of one thread has a
            // different length.
            dvr::Message message{CMD_PRESET_GOTO, Bytes(20000 + i, fill)};
            EXPECT_EQ(connection.sendCommand(message), dvr::net::NetResult::ok);
        }
    };
    std::thread first(sender, 0x11);
    std::thread second(sender, 0x22);
    first.join();
    second.join();
    ASSERT_TRUE(peer.waitForCode(CMD_PRESET_GOTO, 2 * kPerThread));
    const auto received = peer.received();
    int ones = 0;
    for (size_t i = before; i < received.size(); ++i) {
        const auto& m = received[i];
        // Skips any other command that may arrive in between, as the count concerns the test's own
        // messages.
        if (m.code != CMD_PRESET_GOTO)
            continue;
        ASSERT_GE(m.body.size(), 20000u);
        ASSERT_TRUE(std::all_of(m.body.begin(), m.body.end(),
                                [&](uint8_t b) { return b == m.body[0]; }));
        // Adds 1 for each message of the first thread. Of the 400 messages, 200 must be its own,
        // which leaves 200 for the other thread.
        ones += m.body[0] == 0x11;
    }
    EXPECT_EQ(ones, kPerThread);

    peer.dropLatest();
    ASSERT_TRUE(peer.waitForClosed());
    dvr::net::NetResult result = dvr::net::NetResult::ok;
    // The first sends after the peer has closed can still succeed, because the system merely
    // buffers them. The loop repeats up to 50 times until the error shows. A raised SIGPIPE would
    // end the whole test program here.
    for (int i = 0; i < 50 && result == dvr::net::NetResult::ok; ++i) {
        result = connection.sendCommand(dvr::Message{CMD_PTZ_UP, Bytes(60000, 0)});
        std::this_thread::sleep_for(5ms);
    }
    EXPECT_NE(result, dvr::net::NetResult::ok);
    // The window hears of it (and tears the live view down on its thread).
    EXPECT_TRUE(view.waitForCall("lost"));
    // Losing an open live view is not a failed connect, so the box must stay away.
    EXPECT_FALSE(view.has("box:Connect Fail."));
}

// The loss is handled in two stages: the receiving side just notifies the window, and
// ConnectionLost then runs the steps of Disconnect with a different text.
TEST_F(Connection, AControlConnectionLostWhileOpenRunsDisconnectsStepsAndSaysSo)
{
    dvr::test::RecordingHooks hooks;
    RecorderConnection connection(view, dvr::test::quickTiming());
    connection.setChannelOpener(&hooks);
    connection.setDisconnectSteps(&hooks);
    openLive(connection);
    // Removes the opening from the record, so an empty list below means that no teardown step has
    // run yet.
    hooks.clear();

    peer.dropLatest();
    ASSERT_TRUE(view.waitForCall("lost"));
    // Nothing is torn down before the window asks, on its own thread.
    EXPECT_TRUE(connection.state().connected());
    EXPECT_TRUE(hooks.names().empty());
    const size_t before = view.size();

    connection.ConnectionLost();
    // The health steps are missing because no report had come.
    const std::vector<std::string> steps = {"stopRecording", "reapplyLayout:4",
                                            "stopChannels:4", "stopAudio",
                                            "joinChannels",  "joinAudio",
                                            "clearTalk"};
    EXPECT_EQ(hooks.names(), steps);
    // The same sequence as for Disconnect, with "Connection Lost." as the text. There is no stop
    // of timer 966, since the administrator has no inactivity timer.
    const std::vector<std::string> after = {"stop:967", "status:Connection Lost.",
                                            "log:127.0.0.1|Connection Lost.", "refresh",
                                            "start:962:2000"};
    EXPECT_EQ(view.callsFrom(before), after);
    EXPECT_EQ(view.count("lost"), 1u);
    // Once only, and no reconnect: the window stays closing until timer 962.
    connection.ConnectionLost();
    EXPECT_EQ(hooks.count("joinChannels"), 1u);
    // As after Disconnect, FinishDisconnect is required before a new connection may start.
    EXPECT_FALSE(connection.canConnect());
    connection.FinishDisconnect();
    EXPECT_TRUE(connection.canConnect());
    EXPECT_EQ(peer.accepted(), 1);
    openLive(connection);
    EXPECT_EQ(peer.accepted(), 2);
}

// The socket also closes when the user disconnects or the login is refused. None of these endings
// may be reported as a loss.
TEST_F(Connection, OnlyARecorderThatEndsTheOpenLiveViewIsReportedLost)
{
    const struct {
        const char* name;
        ScriptedRecorder::Script script;
        bool open; // the live view opens; DISCON then ends it
    } cases[] = {
        {"DISCON", {}, true},
        {"refused login", {.loginAnswer = RSP_LOGIN_FAILED}, false},
        {"full", {.loginAnswer = RSP_CONNECTION_FULL}, false},
        {"dropped at the login", {.dropOnLogin = true}, false},
        {"refused model", {.dvrInfo = dvr::test::dvrInfoBody(1, "1.5.7")}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedRecorder recorder(c.script);
        FakeConnectionView calls;
        {
            // Lives in its own block so that it is destroyed before the checks; an absent call
            // means something only when nothing can report any more.
            RecorderConnection connection(calls, dvr::test::quickTiming());
            ASSERT_EQ(connection.Connect(dvr::test::entryFor("admin", recorder.basePort())),
                      ConnectResult::Started);
            if (c.open) {
                ASSERT_TRUE(dvr::test::waitFor([&] { return connection.state().liveOpen(); }));
                connection.Disconnect();
                // A lost report of this connection now would be too late.
                connection.ConnectionLost();
                connection.FinishDisconnect();
            }
            ASSERT_TRUE(recorder.waitForClosed());
            ASSERT_TRUE(dvr::test::waitFor([&] { return connection.canConnect(); }));
        } // joins the receiver: whatever it reports has been reported
        EXPECT_FALSE(calls.has("lost"));
        EXPECT_FALSE(calls.has("status:Connection Lost."));
        EXPECT_EQ(calls.countStartingWith("log:127.0.0.1|Connection Lost"), 0u);
    }
}

// Single stream losses are gathered and written out together. The first one starts timer 963 and
// later ones join it; when the whole connection goes, the gathered ones are dropped in favour of
// its one line.
TEST_F(Connection, AStreamThatEndsIsNamedOnceUnlessTheWholeConnectionGoes)
{
    RecorderConnection connection(view, dvr::test::quickTiming());
    // Not while idle.
    connection.StreamLost(2);
    EXPECT_FALSE(view.has("start:963:1000"));
    openLive(connection);

    // Reported as 5, 2, 2 and 17, the losses must give one timer start and two log lines, CH2 and
    // CH5: the repeated one counts once and 17 is ignored.
    connection.StreamLost(5);
    connection.StreamLost(2);
    connection.StreamLost(2);
    connection.StreamLost(17); // not a channel
    EXPECT_EQ(view.count("start:963:1000"), 1u);
    connection.ReportLostStreams();
    // The first call has emptied the list, so this one must not write the lines again.
    connection.ReportLostStreams();
    EXPECT_EQ(view.count("log:127.0.0.1|Stream Lost CH2"), 1u);
    EXPECT_EQ(view.count("log:127.0.0.1|Stream Lost CH5"), 1u);
    EXPECT_EQ(view.countStartingWith("log:127.0.0.1|Stream Lost"), 2u);

    // A recorder that goes away ends its streams too: one line says it all.
    connection.StreamLost(3);
    peer.dropLatest();
    ASSERT_TRUE(view.waitForCall("lost"));
    connection.ConnectionLost();
    connection.ReportLostStreams();
    // Losses during closing, and after FinishDisconnect when idle, are ignored just like the one
    // before the first connect.
    connection.StreamLost(4);
    connection.FinishDisconnect();
    connection.StreamLost(4);
    connection.ReportLostStreams();
    // Still the two lines from before: neither the pending channel 3 nor the late channel 4 was
    // named.
    EXPECT_EQ(view.countStartingWith("log:127.0.0.1|Stream Lost"), 2u);
    EXPECT_EQ(view.count("log:127.0.0.1|Connection Lost."), 1u);
}

// Compares the process's descriptors and threads before and after many connections, both for those
// closed by Disconnect and for those that end by themselves.
TEST_F(Connection, ManyConnectionsLeaveNoDescriptorOrThreadBehind)
{
    RecorderConnection connection(view, dvr::test::quickTiming());
    auto cycle = [&] {
        openLive(connection);
        connection.Disconnect();
        // The recorder runs in the same process, so its end of the connection must be closed too
        // before resources are counted.
        ASSERT_TRUE(peer.waitForClosed());
        connection.FinishDisconnect();
    };
    // One full round before the baseline, so that anything set up once on first use is not counted
    // as a leak.
    cycle();
    const auto before = dvr::test::ProcessResources::now();
    // A failed ASSERT inside cycle() leaves just the lambda, so the loop has to stop itself
    // instead of repeating the failure 200 times.
    for (int i = 0; i < 200 && !HasFatalFailure(); ++i)
        cycle();
    EXPECT_TRUE(dvr::test::backTo(before));

    // Attempts that the receiver ends by itself are reaped too.
    peer.setScript({.loginAnswer = RSP_LOGIN_FAILED});
    for (int i = 0; i < 20; ++i) {
        ASSERT_EQ(connection.Connect(dvr::test::entryFor("admin", peer.basePort())),
                  ConnectResult::Started);
        // No Disconnect is called here. The next Connect, or the idle state itself, has to clean
        // up after the thread that ended on its own.
        ASSERT_TRUE(dvr::test::waitFor([&] { return connection.canConnect(); }));
        ASSERT_TRUE(peer.waitForClosed());
    }
    // Measured against the same baseline as before, so both kinds of ending together must leave
    // nothing behind.
    EXPECT_TRUE(dvr::test::backTo(before));
}

} // namespace
