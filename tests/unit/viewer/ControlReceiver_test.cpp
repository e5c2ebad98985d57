// The control receiver on an open live view: broken framing from the recorder,
// events, set-group answers, the settings mirror, health reports and log texts.

#include "tests/fixtures/ConnectionTestSupport.h"
#include "tests/unit/viewer/ScriptedRecorder.h"

#include <gtest/gtest.h>

#include <regex>

namespace {

using namespace std::chrono_literals;
using dvr::RecorderConnection;
using dvr::test::Bytes;
using dvr::test::FakeConnectionView;
using dvr::test::ScriptedRecorder;
using dvr::test::wireMessage;

Bytes text(const std::string& s)
{
    Bytes out(s.begin(), s.end());
    out.push_back(0);
    return out;
}

Bytes join(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& part : parts)
        out.insert(out.end(), part.begin(), part.end());
    return out;
}

// Starts a test with a logged-in connection to a scripted recorder and an open live view. The
// tests then send messages from the recorder's side and read the effect from the calls on the view
// and from the connection's state.
class Receiver : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(peer.listening());
        IniSettings settings;
        settings.viewAlarm = "1";
        settings.viewMotion = "1";
        settings.viewFrame = "1";
        connection.setLocalSettings(settings);
        ASSERT_EQ(connection.Connect(dvr::test::entryFor("admin", peer.basePort())),
                  dvr::ConnectResult::Started);
        // Started only means that the attempt is under way. The tests need the open live view,
        // because events that come before it are dropped.
        ASSERT_TRUE(dvr::test::waitFor([&] { return connection.state().liveOpen(); }));
    }

    // Sends a log text and waits until the receiver has taken it: everything
    // sent before has been handled by then.
    void sync()
    {
        // A new number for each call keeps a marker of an earlier sync() from ending the wait.
        const std::string marker = "sync " + std::to_string(++m_syncs);
        ASSERT_TRUE(peer.send(RSP_LOG_TEXT, text(marker)));
        ASSERT_TRUE(view.waitForCall("logtext:" + marker));
    }

    // The calls since `from`, without the log texts of sync().
    std::vector<std::string> callsSince(size_t from) const
    {
        std::vector<std::string> calls = view.callsFrom(from);
        std::erase_if(calls, [](const std::string& c) { return c.starts_with("logtext:sync "); });
        return calls;
    }

    // Members are destroyed in reverse order, so the connection goes first, while the view it
    // calls and the recorder it talks to still exist.
    ScriptedRecorder peer;
    FakeConnectionView view;
    RecorderConnection connection{view, dvr::test::quickTiming()};
    int m_syncs = 0;
};

// The cases run one after the other on the same connection, and nothing resets the stream between
// them. A case passes when its log text arrives intact, which it would not if the receiver had
// lost its place, so a later case also depends on the earlier ones having been read to their exact
// end.
TEST_F(Receiver, BrokenFramingFromTheRecorder)
{
    const dvr::ConnectionState& state = connection.state();
    const std::size_t mark = view.size();
    Bytes headerOnlySync = wireMessage(RSP_LOG_TEXT, text("sync"));
    // The code stays as it was. Writing it over the complement is sure to be wrong, as no value
    // equals its own complement.
    std::fill(headerOnlySync.begin(), headerOnlySync.begin() + 8, 0);
    dvr::test::storeLE32(headerOnlySync, 12, RSP_LOG_TEXT); // complement wrong too
    Bytes looksLikeAHeader = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x55, 0x55, 0x0D, 0x00};

    const struct {
        const char* name;
        std::function<bool()> send;
        std::string logText;
    } cases[] = {
        {"header split over three reads",
         [&] {
             return peer.sendInPieces(wireMessage(RSP_LOG_TEXT, text("split")), {1, 7, 12}, 20ms);
         },
         "split"},
        {"zero length: the next header follows at once",
         [&] {
             return peer.sendRaw(join({wireMessage(RSP_LOG_TEXT, {}, 0),
                                       wireMessage(RSP_LOG_TEXT, text("after zero"))}));
         },
         "after zero"},
        {"negative length: no body, the next header follows",
         [&] {
             // The third argument is the length that the header announces. Read as unsigned, -5
             // would be 4294967291 and the receiver would wait for a body that never comes; it has
             // to count as 0.
             return peer.sendRaw(join({wireMessage(RSP_LOG_TEXT, {}, -5),
                                       wireMessage(RSP_LOG_TEXT, text("after negative"))}));
         },
         "after negative"},
        {"a body above 50000 bytes",
         [&] { return peer.send(RSP_LOG_TEXT, text(std::string(120000, 'a'))); },
         std::string(120000, 'a')},
        {"a body of exactly 1 MiB",
         [&] {
             // 1048576 bytes is the longest body accepted, as OversizeLengthsEndTheConnection
             // shows with one byte more. The last byte is the terminator, which leaves 1048575
             // letters.
             Bytes body(1 << 20, 'b');
             body.back() = 0;
             return peer.send(RSP_LOG_TEXT, body);
         },
         std::string((1 << 20) - 1, 'b')},
        {"an unknown code is read whole and dropped",
         [&] {
             // These bytes belong to the body, so they must be passed over by the announced length
             // and not searched for a header.
             return peer.sendRaw(join({wireMessage(0x7E0000A5, looksLikeAHeader),
                                       wireMessage(RSP_LOG_TEXT, text("next"))}));
         },
         "next"},
        {"wrong sync bytes and complement are dispatched by the code",
         [&] { return peer.sendRaw(headerOnlySync); }, "sync"},
        {"a text without a terminator ends with the body",
         [&] { return peer.send(RSP_LOG_TEXT, Bytes{'n', 'o', 'n', 'u', 'l'}); }, "nonul"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(c.send());
        ASSERT_TRUE(view.waitForCall("logtext:" + c.logText));
    }
    // The log texts of the cases in order, besides the empty ones of the zero
    // and negative lengths; nothing from the broken pieces.
    std::vector<std::string> texts;
    for (const std::string& call : view.callsFrom(mark))
        if (call != "logtext:")
            texts.push_back(call);
    // Stops here when the count differs, because the loop below indexes the cases by the position
    // of the text. An equal count also shows that the unknown code gave no text of its own.
    ASSERT_EQ(texts.size(), std::size(cases));
    for (std::size_t i = 0; i < texts.size(); ++i)
        EXPECT_EQ(texts[i], "logtext:" + cases[i].logText);
    EXPECT_TRUE(state.connected());
    EXPECT_FALSE(peer.latestClosed());
}

// A body is copied over the start of the stored record, up to the shorter of the two lengths. The
// 10-byte report therefore changes bytes 0 to 9 and leaves 0x11 from the first report in bytes 10
// to 115.
TEST_F(Receiver, ShortAndLongBodiesFillOnlyTheRecord)
{
    const dvr::ConnectionState& state = connection.state();
    ASSERT_TRUE(peer.send(RSP_HEALTH, Bytes(116, 0x11)));
    ASSERT_TRUE(peer.send(RSP_HEALTH, Bytes(10, 0xEE)));
    sync();
    HealthReport report = state.health();
    auto bytes = report.encode();
    for (size_t i = 0; i < bytes.size(); ++i)
        ASSERT_EQ(bytes[i], i < 10 ? 0xEE : 0x11) << i;

    // Byte 115 is the last of the record, so it gets its own value to show that the copy reaches
    // it. The other 84 bytes must still be read off the stream, or the sync() that follows would
    // not get through.
    Bytes longer(200, 0x22);
    longer[115] = 0x33;
    ASSERT_TRUE(peer.send(RSP_HEALTH, longer));
    sync();
    bytes = state.health().encode();
    EXPECT_EQ(bytes[114], 0x22);
    EXPECT_EQ(bytes[115], 0x33);
    // Shown once; later reports only replace it and mark it received.
    EXPECT_EQ(view.count("health"), 1u);
    EXPECT_TRUE(state.healthShown());
    EXPECT_TRUE(state.healthReceived());
}

// After CLOSE a report still on its way is kept but does not show the window;
// after the next HEALTH the window shows again.
TEST_F(Receiver, ReportsAfterCloseDoNotShowTheWindowUntilHealthAgain)
{
    dvr::ConnectionState& state = connection.state();
    state.setHealthClosed(true);
    ASSERT_TRUE(peer.send(RSP_HEALTH, Bytes(116, 0x11)));
    sync();
    // A count of 0 proves something only after sync(); before it the report might still be unread.
    EXPECT_EQ(view.count("health"), 0u);
    EXPECT_FALSE(state.healthShown());
    EXPECT_EQ(state.health().encode()[40], 0x11); // stored all the same

    state.setHealthClosed(false); // HEALTH
    ASSERT_TRUE(peer.send(RSP_HEALTH, Bytes(116, 0x22)));
    sync();
    EXPECT_EQ(view.count("health"), 1u);
    EXPECT_TRUE(state.healthShown());
}

TEST_F(Receiver, OversizeLengthsEndTheConnection)
{
    // The largest int32_t and 1048577, one above the longest body accepted. The first one already
    // ends its connection, so the loop makes a new recorder and connection for each.
    for (int32_t length : {0x7FFFFFFF, (1 << 20) + 1}) {
        SCOPED_TRACE(length);
        ScriptedRecorder recorder;
        FakeConnectionView calls;
        RecorderConnection other(calls, dvr::test::quickTiming());
        ASSERT_EQ(other.Connect(dvr::test::entryFor("admin", recorder.basePort())),
                  dvr::ConnectResult::Started);
        ASSERT_TRUE(dvr::test::waitFor([&] { return other.state().liveOpen(); }));
        // Only the four bytes of "big" follow the header, so the refusal has to come from the
        // length alone, and the second message must stay unread.
        ASSERT_TRUE(recorder.sendRaw(join({wireMessage(RSP_LOG_TEXT, text("big"), length),
                                           wireMessage(RSP_LOG_TEXT, text("never"))})));
        EXPECT_TRUE(recorder.waitForClosed());
        EXPECT_FALSE(calls.has("logtext:never"));
        // While open, the window keeps its state until the user disconnects.
        EXPECT_TRUE(other.state().connected());
        EXPECT_FALSE(calls.has("box:Connect Fail."));
        other.Disconnect();
        EXPECT_TRUE(calls.has("status:Disconnect."));
    }
}

TEST_F(Receiver, AlarmAndMotionEvents)
{
    dvr::ConnectionState& state = connection.state();
    const std::regex clock(R"(\d{2} : \d{2} : \d{2})");
    const std::regex dateTime(R"(\d{2}\.\d{2}\. \d{4}  \d{2}:\d{2}:\d{2})");

    // Status, log line, the event's values for the window's pop-ups, sound.
    size_t mark = view.size();
    // Bit 0 stands for channel 1, so 0x5 means channels 1 and 3. The status and the pop-up text
    // name the highest channel, while the log line lists both.
    ASSERT_TRUE(peer.send(RSP_ALARM_EVENT, dvr::test::le32(0x5)));
    sync();
    auto calls = callsSince(mark);
    ASSERT_GE(calls.size(), 4u);
    std::smatch match;
    ASSERT_TRUE(std::regex_match(calls[0], match,
                                 std::regex(R"(status:Alarm Event CH3 -- (.*))")));
    EXPECT_TRUE(std::regex_match(match[1].str(), clock)) << calls[0];
    EXPECT_EQ(calls[1], "log:127.0.0.1|Alarm Event CH1,3");
    // The first number is the channel for the pop-up, here the lowest in the mask; the second
    // tells whether a pop-up is wanted.
    ASSERT_TRUE(std::regex_match(calls[2], match,
                                 std::regex(R"(event:alarm:1:1:Alarm Event CH3 (.*))")))
        << calls[2];
    EXPECT_TRUE(std::regex_match(match[1].str(), dateTime)) << calls[2];
    EXPECT_EQ(calls[3], "sound:223");

    // Motion on channels 2 and 3: channel 3 shows both.
    mark = view.size();
    ASSERT_TRUE(peer.send(RSP_MOTION_EVENT, dvr::test::le32(0x6)));
    sync();
    // The index is the channel: 1 is alarm alone, 2 motion alone, 3 both. Channel 3 had its alarm
    // from the first event, and place 0 belongs to no channel.
    EXPECT_EQ(state.eventIcons(), (dvr::EventIcons{0, 1, 2, 3, 0}));
    calls = callsSince(mark);
    ASSERT_GE(calls.size(), 4u);
    EXPECT_EQ(calls[1], "log:127.0.0.1|Motion Event CH2,3");
    EXPECT_EQ(calls[2].rfind("event:motion:2:1:Motion Event CH3 ", 0), 0u) << calls[2];
    EXPECT_EQ(calls[3], "sound:224");

    // Masks that match no channel of this 4-channel recorder change nothing.
    mark = view.size();
    ASSERT_TRUE(peer.send(RSP_MOTION_EVENT, dvr::test::le32(0)));
    // 0x100 would be channel 9, beyond the four of this recorder.
    ASSERT_TRUE(peer.send(RSP_ALARM_EVENT, dvr::test::le32(0x100)));
    ASSERT_TRUE(peer.send(RSP_ALARM_EVENT, {})); // no body: mask 0
    sync();
    for (const std::string& call : callsSince(mark))
        EXPECT_EQ(call.find("Event"), std::string::npos) << call;
    EXPECT_EQ(state.eventIcons(), (dvr::EventIcons{0, 1, 2, 3, 0}));

    // With VIEWALARM "0": status, log, icons and the values (the window keeps
    // the text and channel), but no pop-up wanted and no sound.
    IniSettings quiet;
    quiet.viewAlarm = "0";
    quiet.viewMotion = "1";
    connection.setLocalSettings(quiet);
    // Channel 2 still carries the motion icon; without this the alarm would merge with it into 3
    // and the last check would fail.
    state.clearEventIcons();
    mark = view.size();
    ASSERT_TRUE(peer.send(RSP_ALARM_EVENT, dvr::test::le32(0x2)));
    sync();
    calls = callsSince(mark);
    ASSERT_GE(calls.size(), 3u);
    EXPECT_EQ(calls[0].rfind("status:Alarm Event CH2 -- ", 0), 0u);
    EXPECT_EQ(calls[1], "log:127.0.0.1|Alarm Event CH2");
    EXPECT_EQ(calls[2].rfind("event:alarm:2:0:Alarm Event CH2 ", 0), 0u) << calls[2];
    EXPECT_EQ(view.count("sound:223"), 1u);
    EXPECT_EQ(state.eventIcon(2), dvr::kIconAlarm);
}

TEST_F(Receiver, EventsBeforeTheLiveViewAreDropped)
{
    ScriptedRecorder::Script script;
    // The alarm for all four channels lies in the stream ahead of the login answer. Once the live
    // view is open it has therefore been read, and the checks for its absence mean something.
    script.beforeLoginAnswer = wireMessage(RSP_ALARM_EVENT, dvr::test::le32(0xF));
    ScriptedRecorder early(script);
    FakeConnectionView calls;
    RecorderConnection other(calls, dvr::test::quickTiming());
    ASSERT_EQ(other.Connect(dvr::test::entryFor("admin", early.basePort())),
              dvr::ConnectResult::Started);
    ASSERT_TRUE(dvr::test::waitFor([&] { return other.state().liveOpen(); }));
    EXPECT_EQ(other.state().eventIcons(), dvr::EventIcons{});
    for (const std::string& call : calls.calls())
        EXPECT_EQ(call.find("Alarm"), std::string::npos) << call;
}

TEST_F(Receiver, SetGroupAnswersAndTheFailedSettingMessage)
{
    dvr::ConnectionState& state = connection.state();
    const struct {
        uint32_t code;
        Bytes body;
        const char* box;
    } cases[] = {
        {RSP_GROUP_FAILED, dvr::test::le32(CFG_ADMIN_PASSWORD), "box:Error Set System PASSWORD!!!"},
        {RSP_GROUP_FAILED, dvr::test::le32(CFG_DDNS), nullptr},
        {RSP_GROUP_FAILED, dvr::test::le32(0), nullptr},
        {RSP_GROUP_APPLIED, {}, nullptr},
    };
    sync(); // the log view opens now, not within a case
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.code);
        // Set by hand as if a set group were waiting for its answer; the failed and the applied
        // answer must both clear it, with or without a message box.
        state.setAnswerPending(true);
        const size_t mark = view.size();
        ASSERT_TRUE(peer.send(c.code, c.body));
        sync();
        EXPECT_FALSE(state.answerPending());
        const auto calls = callsSince(mark);
        if (c.box) {
            EXPECT_EQ(calls, (std::vector<std::string>{c.box}));
        } else {
            // The text after the check is evaluated only on failure, so front() is not called on
            // an empty list.
            EXPECT_TRUE(calls.empty()) << calls.front();
        }
    }
}

TEST_F(Receiver, SettingsArriveIntoTheMirrorAndOpenTheSetupOnlyWhenAsked)
{
    dvr::ConnectionState& state = connection.state();
    ASSERT_TRUE(peer.send(RSP_SETTINGS_END));
    sync();
    EXPECT_FALSE(state.takeSetupComplete()) << "nobody asked for the settings";

    ASSERT_EQ(connection.RequestAllSettings(), dvr::SetupRequestResult::Sent);
    ASSERT_TRUE(peer.waitForCode(CMD_GET_ALL_SETTINGS));
    Bytes titles(256, 0);
    // A title takes 16 bytes, so offset 16 starts the second one, cameraId[1].
    std::memcpy(titles.data() + 16, "GATE", 4);
    ASSERT_TRUE(peer.send(CFG_CAMERA_ID, titles));
    ASSERT_TRUE(peer.send(CFG_TIME_FORMAT, dvr::test::le32(1)));
    ASSERT_TRUE(peer.send(RSP_SETTINGS_END));
    // Taking the mark also removes it, so the check at the end can only see a mark set by the
    // second end message.
    EXPECT_TRUE(dvr::test::waitFor([&] { return state.takeSetupComplete(); }));
    const DvrSettings settings = state.settings();
    EXPECT_STREQ(settings.camera.cameraId[1].data(), "GATE");
    EXPECT_EQ(settings.system.timeFormat, 1);

    ASSERT_TRUE(peer.send(RSP_SETTINGS_END));
    sync();
    EXPECT_FALSE(state.takeSetupComplete()) << "only one end per request";
}

TEST_F(Receiver, EveryLogTextGoesToTheWindowAsItsValue)
{
    // The window decides what a text does to its view; the receiver keeps
    // nothing of it.
    const std::size_t mark = view.size();
    ASSERT_TRUE(peer.send(RSP_LOG_TEXT, text("first\r\nline")));
    ASSERT_TRUE(peer.send(RSP_LOG_TEXT, text("second")));
    // The text ends at the first zero byte, which drops the x; bytes above 0x7F pass unchanged.
    ASSERT_TRUE(peer.send(RSP_LOG_TEXT, Bytes{0xB0, 0xFF, 0, 'x'}));
    ASSERT_TRUE(view.waitForCall("logtext:\xB0\xFF"));
    EXPECT_EQ(view.callsFrom(mark), (std::vector<std::string>{"logtext:first\r\nline",
                                                              "logtext:second",
                                                              "logtext:\xB0\xFF"}));
}

} // namespace
