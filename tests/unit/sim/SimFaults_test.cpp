// The fault scripts of the simulated recorder: what lands on the wire when a
// reply is spoiled, and how logins and connections misbehave on request.

#include "tests/recorder_sim/RecorderSim.h"
#include "tests/unit/sim/RawClient.h"

#include <gtest/gtest.h>

#include <chrono>

using namespace std::chrono_literals;
using dvr::sim::ConnectionScript;
using dvr::sim::FaultKind;
using dvr::sim::LoginAnswer;
using dvr::sim::RecorderConfig;
using dvr::sim::RecorderSim;
using dvr::sim::ReplyFault;
using namespace dvr::simtest;

namespace {

// The recorder information of the default 4-channel recorder, version 1.5.7.
Bytes infoBody()
{
    // The zero fill also ends the version text: five characters are copied after the word 4 and no
    // terminator, so the tenth byte must already be 0. The size of 36 is the length that an
    // unspoiled header announces below.
    Bytes body(36, 0);
    const Bytes start = {0x04, 0x00, 0x00, 0x00, '1', '.', '5', '.', '7'};
    std::copy(start.begin(), start.end(), body.begin());
    return body;
}

// Builds the 20 header bytes: 8 sync bytes, then three words. The complement is a parameter and
// isn't computed from `c`, so a test can ask for a wrong one and a correct one is checked against
// a written-out value.
Bytes header(uint32_t c, uint32_t complement, uint32_t length)
{
    Bytes out = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x55, 0x55};
    putWord(out, c);
    putWord(out, complement);
    putWord(out, length);
    return out;
}

// Takes `a` by value, so the result grows in a copy and a caller's `badSync` or `fullInfo` stays
// as it was.
Bytes concat(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// What `value` means depends on `kind`: bytes added to the length for BadLength, milliseconds per
// gap for SplitHeader, the body size for OversizeBody. With `times` left at 1, the first matching
// reply is spoiled and the next one is normal.
ConnectionScript faultOn(uint32_t replyCode, FaultKind kind, int64_t value = 0, int times = 1)
{
    ConnectionScript script;
    script.faults.push_back(ReplyFault{replyCode, kind, value, times});
    return script;
}

} // namespace

TEST(SimFaults, SpoiledRecorderInformationOnTheWire)
{
    const uint32_t info = code::dvrInfo;
    // The bitwise complement of the code: 0x01000002 becomes 0xFEFFFFFD. It is a literal so that
    // the expected bytes don't come from the same calculation as the recorder's.
    const uint32_t infoComplement = 0xFEFFFFFD;
    const Bytes unknownFirst =
        concat(header(0x7E0000A5, 0x81FFFF5A, 10), {0, 1, 2, 3, 4, 5, 6, 7, 8, 9});
    Bytes badSync = header(info, infoComplement, 36);
    // Only the 8 sync bytes are cleared; code, complement and length behind them stay correct, so
    // this case differs from a good reply in one respect.
    std::fill(badSync.begin(), badSync.begin() + 8, uint8_t{0});
    const Bytes fullInfo = infoBody();
    Bytes oversizeBody = infoBody();
    // The real 36 bytes stay in front and 59964 zeros follow. Here the announced length of 60000
    // is true, unlike in the "oversize length" case.
    oversizeBody.resize(60000, 0);

    struct Case {
        const char* name;
        FaultKind kind;
        int64_t value;
        Bytes expected; // every byte up to where the recorder stops or closes
        bool closes;
    };
    // The length faults change the header, not the body: with 36 real bytes, +4 announces 40 and
    // -6 announces 30, yet 36 bytes follow. Zero and negative lengths come with no body at all. A
    // value of 0 picks the fault's own default, as in NegativeLength, which sends -1 (0xFFFFFFFF).
    // A split header has the same bytes as a good reply, since only its timing differs. The
    // mid-body drop sends 18 of the 36 bytes.
    const Case cases[] = {
        {"length 4 too long", FaultKind::BadLength, 4,
         concat(header(info, infoComplement, 40), infoBody()), false},
        {"length 6 too short", FaultKind::BadLength, -6,
         concat(header(info, infoComplement, 30), infoBody()), false},
        {"zero length, no body", FaultKind::ZeroLength, 0, header(info, infoComplement, 0), false},
        {"negative length, no body", FaultKind::NegativeLength, 0,
         header(info, infoComplement, 0xFFFFFFFF), false},
        {"length -100", FaultKind::NegativeLength, -100,
         header(info, infoComplement, static_cast<uint32_t>(-100)), false},
        {"unknown code first", FaultKind::UnknownCodeBefore, 0,
         concat(unknownFirst, concat(header(info, infoComplement, 36), infoBody())), false},
        {"oversize length", FaultKind::OversizeLength, 0,
         concat(header(info, infoComplement, 0x7FFFFFFF), infoBody()), false},
        {"oversize body", FaultKind::OversizeBody, 60000,
         concat(header(info, infoComplement, 60000), oversizeBody), false},
        {"bad sync", FaultKind::BadSync, 0, concat(badSync, infoBody()), false},
        {"bad complement", FaultKind::BadComplement, 0, concat(header(info, info, 36), infoBody()),
         false},
        {"split header", FaultKind::SplitHeader, 20,
         concat(header(info, infoComplement, 36), infoBody()), false},
        {"drop before", FaultKind::DropBefore, 0, {}, true},
        {"drop mid body", FaultKind::DropMidBody, 0,
         concat(header(info, infoComplement, 36), Bytes(fullInfo.begin(), fullInfo.begin() + 18)),
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecorderSim sim;
        // The fault is tied to the recorder information code, so the login reply before it passes
        // unspoiled and `login()` can succeed.
        sim.setDefaultScript(faultOn(info, c.kind, c.value));
        ASSERT_TRUE(sim.start());
        RawClient client(sim.controlPort(), 2);
        ASSERT_TRUE(client.login());
        ASSERT_TRUE(client.send(frame(code::getDvrInfo)));
        // Reads a counted number of raw bytes and doesn't parse a message, because a header
        // announcing 0x7FFFFFFF bytes, or one without sync, can't be followed. For "drop before"
        // the count is 0, and the closing checks below carry the case.
        EXPECT_EQ(client.read(c.expected.size()), c.expected);
        if (c.closes) {
            EXPECT_TRUE(client.closedByPeer());
            EXPECT_TRUE(sim.waitForClosed(1, 5s));
        } else {
            // The connection goes on: the next answer follows the spoiled one.
            ASSERT_TRUE(client.send(frame(code::getDvrInfo)));
            // 56 is the 20-byte header plus the 36-byte body. Any stray byte left over from the
            // spoiled reply would shift this read and fail it, so it also proves that `expected`
            // was complete.
            EXPECT_EQ(client.read(56), concat(header(info, infoComplement, 36), infoBody()));
        }
    }
}

TEST(SimFaults, SplitHeaderAndDelayArePacedByTheirGaps)
{
    struct Case {
        const char* name;
        FaultKind kind;
        int64_t value;
        // Only a lower bound is checked, since a busy machine can make a reply later but never
        // earlier than its gaps allow.
        std::chrono::milliseconds atLeast;
    };
    const Case cases[] = {
        {"split header, two gaps of 150 ms", FaultKind::SplitHeader, 150, 300ms},
        {"delay of 200 ms", FaultKind::Delay, 200, 200ms},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecorderSim sim;
        sim.setDefaultScript(faultOn(code::logText, c.kind, c.value));
        ASSERT_TRUE(sim.start());
        RawClient client(sim.controlPort());
        ASSERT_TRUE(client.login());
        // Taken before the request goes out, so the measured time covers the full delay even if
        // the recorder starts it at once.
        const auto sent = std::chrono::steady_clock::now();
        ASSERT_TRUE(client.send(frame(code::getLog)));
        const auto reply = client.readMessage();
        const auto elapsed = std::chrono::steady_clock::now() - sent;
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->code, code::logText);
        EXPECT_GE(elapsed, c.atLeast);
    }
}

TEST(SimFaults, FaultCountsAreHonoured)
{
    RecorderConfig config;
    config.logText = "abc";
    // Two spoiled replies, then normal ones: this tells a counted fault from one that fires once
    // or goes on for ever.
    config.defaultScript = faultOn(code::logText, FaultKind::ZeroLength, 0, 2);
    RecorderSim sim(config);
    ASSERT_TRUE(sim.start());
    RawClient client(sim.controlPort());
    ASSERT_TRUE(client.login());
    // The third length is 4 because the text "abc" is sent with its terminating zero.
    for (int32_t expectedLength : {0, 0, 4}) {
        ASSERT_TRUE(client.send(frame(code::getLog)));
        const auto reply = client.readMessage();
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->code, code::logText);
        EXPECT_EQ(reply->length, expectedLength);
    }
}

TEST(SimFaults, FaultsSpoilEventsToo)
{
    RecorderSim sim;
    // An alarm isn't the answer to a request, but faults are matched by message code, so the same
    // script applies to it.
    sim.setDefaultScript(faultOn(code::alarmEvent, FaultKind::BadComplement));
    ASSERT_TRUE(sim.start());
    RawClient client(sim.controlPort());
    ASSERT_TRUE(client.login());
    EXPECT_EQ(sim.sendAlarm(0x3), 1);
    // 24 bytes are the header and a 4-byte mask. The spoiled complement is the code itself, and
    // the mask 3 still arrives intact.
    EXPECT_EQ(client.read(24), concat(header(code::alarmEvent, code::alarmEvent, 4), word(3)));
}

TEST(SimFaults, LoginAnswers)
{
    struct Case {
        const char* name;
        LoginAnswer answer;
        std::optional<uint32_t> reply; // nothing: no answer
        bool closes;
    };
    const Case cases[] = {
        {"refuse", LoginAnswer::Refuse, code::loginFailed, false},
        {"connection full", LoginAnswer::ConnectionFull, code::connectionFull, false},
        {"silent", LoginAnswer::Silent, {}, false},
        {"drop", LoginAnswer::Drop, {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecorderSim sim;
        ConnectionScript script;
        script.login = c.answer;
        sim.setDefaultScript(script);
        ASSERT_TRUE(sim.start());
        RawClient client(sim.controlPort());
        // The right password, which the script overrides.
        ASSERT_TRUE(client.send(frame(code::login, loginBody("admin", kPassword1234))));
        // The silent answer leaves nothing to read, so the recorder's own record shows that the
        // login has arrived.
        ASSERT_TRUE(sim.waitForCommand(code::login, 5s));
        if (c.reply) {
            const auto reply = client.readMessage();
            ASSERT_TRUE(reply);
            EXPECT_EQ(reply->code, *c.reply);
            EXPECT_EQ(reply->length, 0);
        }
        if (!c.closes) {
            // Not logged in: a request gets no answer; once the recorder drops
            // the connection, end of stream is all that arrives.
            ASSERT_TRUE(client.send(frame(code::getDvrInfo)));
            // Without this wait the drop could overtake the request, and the missing answer would
            // prove nothing.
            ASSERT_TRUE(sim.waitForCommand(code::getDvrInfo, 5s));
            EXPECT_TRUE(sim.dropConnection(1));
        }
        // The "drop" case arrives here without any action by the test: the recorder closed the
        // connection on its own.
        EXPECT_TRUE(client.closedByPeer());
        EXPECT_EQ(sim.loggedInConnections(), 0);
    }
}

TEST(SimFaults, SilentAndIgnoredRequests)
{
    RecorderSim sim;
    ConnectionScript silent;
    silent.silent = true;
    ConnectionScript ignoring;
    ignoring.ignoredRequests = {code::getHealth};
    // Scripts are tied to connection numbers, which start at 1 and follow the order of connecting.
    // `quiet` must therefore connect before `client`.
    sim.setConnectionScript(1, silent);
    sim.setConnectionScript(2, ignoring);
    ASSERT_TRUE(sim.start());

    RawClient quiet(sim.controlPort());
    // The login is sent as a plain frame because `login()` reports success from an answer, and
    // none comes here.
    ASSERT_TRUE(quiet.send(frame(code::login, loginBody("admin", kPassword1234))));
    ASSERT_TRUE(quiet.send(frame(code::getLog)));
    // Messages on one connection are read in order, so once the second has been recorded the login
    // has been too.
    ASSERT_TRUE(sim.waitForCommand(code::getLog, 5s));
    EXPECT_EQ(sim.receivedCodes(1), (std::vector<uint32_t>{code::login, code::getLog}));
    ASSERT_TRUE(sim.dropConnection(1));
    EXPECT_TRUE(quiet.closedByPeer());

    RawClient client(sim.controlPort());
    ASSERT_TRUE(client.login());
    ASSERT_TRUE(client.send(frame(code::getHealth)));
    // The second request replaces a timeout: if its reply is the first message to arrive, the
    // health request was passed over.
    ASSERT_TRUE(client.send(frame(code::getLog)));
    const auto reply = client.readMessage();
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->code, code::logText);
    EXPECT_EQ(sim.countOf(code::getHealth), 1u);
}

TEST(SimFaults, DropAfterReceivedMessages)
{
    RecorderSim sim;
    ConnectionScript script;
    // The login counts as the first message, so the recorder information request is the second.
    script.dropAfterReceived = 2;
    sim.setConnectionScript(1, script);
    ASSERT_TRUE(sim.start());
    {
        RawClient client(sim.controlPort());
        ASSERT_TRUE(client.login());
        ASSERT_TRUE(client.send(frame(code::getDvrInfo)));
        // The second message is recorded, not answered, and ends the connection.
        EXPECT_TRUE(client.closedByPeer());
        EXPECT_EQ(sim.receivedCodes(1), (std::vector<uint32_t>{code::login, code::getDvrInfo}));
    }
    // The script was for connection 1 only.
    RawClient next(sim.controlPort());
    ASSERT_TRUE(next.login());
    ASSERT_TRUE(next.send(frame(code::getDvrInfo)));
    const auto reply = next.readMessage();
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->code, code::dvrInfo);
}

TEST(SimFaults, ConnectionFullBeyondTheLoginLimit)
{
    RecorderConfig config;
    config.maxLoggedIn = 1;
    RecorderSim sim(config);
    ASSERT_TRUE(sim.start());
    // Held by pointer so that `reset()` can close this connection in the middle of the test.
    auto first = std::make_unique<RawClient>(sim.controlPort());
    ASSERT_TRUE(first->login());

    RawClient second(sim.controlPort());
    // Sent as a frame so that the code of the refusal can be read. The connection itself is
    // accepted; only the login is turned down.
    ASSERT_TRUE(second.send(frame(code::login, loginBody("admin", kPassword1234))));
    const auto full = second.readMessage();
    ASSERT_TRUE(full);
    EXPECT_EQ(full->code, code::connectionFull);

    first.reset();
    // The recorder learns of the close at its own pace. A login sent before that would still find
    // the one place taken.
    ASSERT_TRUE(sim.waitForClosed(1, 5s));
    RawClient third(sim.controlPort());
    // `second` is still connected here, which shows that the limit counts logins and not
    // connections.
    EXPECT_TRUE(third.login());
}

TEST(SimFaults, RawBytesAndMessagesFromTheTest)
{
    RecorderSim sim;
    ASSERT_TRUE(sim.start());
    RawClient client(sim.controlPort());
    ASSERT_TRUE(client.login());
    const Bytes raw = {0xFF, 0xFF, 0x12, 0x34};
    // Raw bytes go out without a header, while `sendMessage` below adds one with the right
    // complement and a length of 0.
    EXPECT_TRUE(sim.sendRaw(1, raw));
    EXPECT_TRUE(sim.sendMessage(1, 0x11000006));
    // There is no connection 7, so the call reports failure and nothing extra reaches the client.
    EXPECT_FALSE(sim.sendMessage(7, 0x11000006));
    EXPECT_EQ(client.read(4), raw);
    EXPECT_EQ(client.read(20), header(0x11000006, 0xEEFFFFF9, 0));
}
