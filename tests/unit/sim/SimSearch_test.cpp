// The simulated recorder's remote search side, driven with raw bytes: day maps
// from the scripted calendar, playback blocks per NEXT_PLAYBACK_BLOCK from the
// requested time, a download's blocks up to its end and then RSP_PLAYBACK_END,
// a scripted refusal, and the scripted faults (odd lengths, a download's
// channel dropped, answers after the end).

#include "tests/recorder_sim/RecorderSim.h"
#include "tests/unit/sim/RawClient.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <thread>

using namespace std::chrono_literals;
using dvr::sim::RecorderConfig;
using dvr::sim::RecorderSim;
using namespace dvr::simtest;

namespace {

constexpr uint32_t kPlaybackStart = 0x10000006;
constexpr uint32_t kPlaybackStop = 0x10000007;
constexpr uint32_t kDownloadEnd = 0x10000008;
constexpr uint32_t kPlaybackStartFailed = 0x11000005;
constexpr uint32_t kPlaybackEnd = 0x11000006;
const Bytes kPlaybackToken = {0xFF, 0xFF, 0xA5, 0x5A};
// 2012-03-05 10:20:00 UTC.
constexpr uint32_t kExampleStart = 1330942800;

Bytes words(std::initializer_list<uint32_t> values)
{
    Bytes out;
    for (const uint32_t v : values)
        putWord(out, v);
    return out;
}

// The first frame header's seconds of a block read from a stream socket.
std::optional<uint32_t> firstSecondsOfBlock(RawClient& stream)
{
    const Bytes digits = stream.read(8);
    if (digits.size() != 8)
        return std::nullopt;
    const size_t length = std::stoul(std::string(digits.begin(), digits.end()));
    const Bytes block = stream.read(length);
    if (block.size() != length || length < 30 + 32)
        return std::nullopt;
    return wordAt(block, 30 + 12);
}

// A started recorder with a logged-in control connection and channel 1's
// stream connected.
struct OneChannel {
    explicit OneChannel(const RecorderConfig& config) : sim(config) {}

    testing::AssertionResult open()
    {
        if (!sim.start())
            return testing::AssertionFailure() << "the recorder did not start";
        control.emplace(sim.controlPort());
        if (!control->login())
            return testing::AssertionFailure() << "no login";
        stream.emplace(static_cast<uint16_t>(sim.basePort() + 1));
        if (!sim.streamLog().waitForConnections(1, 1, 5s))
            return testing::AssertionFailure() << "the stream did not connect";
        return testing::AssertionSuccess();
    }

    RecorderSim sim;
    std::optional<RawClient> control;
    std::optional<RawClient> stream;
};

} // namespace

TEST(SimSearch, DayMapsComeFromTheCalendar)
{
    RecorderConfig config;
    Bytes day(dvr::sim::kDayMapSize, 0);
    dvr::sim::markRecorded(day, 2, 10, 20, 35, 4);
    config.search.calendar[{2012, 3, 5}] = day;
    RecorderSim sim(config);
    ASSERT_TRUE(sim.start());
    RawClient control(sim.controlPort());
    ASSERT_TRUE(control.login());

    ASSERT_TRUE(control.send(frame(code::searchDay, words({2012, 3, 5}))));
    auto reply = control.readMessage();
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->code, code::dayMap);
    ASSERT_EQ(reply->body.size(), 23040u);
    EXPECT_EQ(reply->body, day);
    EXPECT_EQ(reply->body[(1 * 24 + 10) * 60 + 20], 4); // channel 2, 10:20
    EXPECT_EQ(reply->body[(1 * 24 + 10) * 60 + 36], 0);

    ASSERT_TRUE(control.send(frame(code::searchDay, words({2012, 3, 6}))));
    reply = control.readMessage();
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->body, Bytes(23040, 0));
}

TEST(SimSearch, DownloadSendsBlocksFromTheStartToTheEndThenPlaybackEnd)
{
    RecorderConfig config;
    config.channels = 4;
    config.search.blockSeconds = 60;
    RecorderSim sim(config);
    ASSERT_TRUE(sim.start());
    RawClient control(sim.controlPort());
    ASSERT_TRUE(control.login());
    RawClient stream1(static_cast<uint16_t>(sim.basePort() + 1));
    RawClient stream2(static_cast<uint16_t>(sim.basePort() + 2));
    ASSERT_TRUE(sim.streamLog().waitForConnections(2, 1, 5s));

    // 10:20:00 to 10:22:59: three blocks of a minute each.
    ASSERT_TRUE(control.send(frame(kPlaybackStart, words({0xFFFF, 2012, 3, 5, 10, 20, 0}))));
    ASSERT_TRUE(control.send(frame(kDownloadEnd, words({2012, 3, 5, 10, 22, 59}))));
    ASSERT_TRUE(sim.waitForCommand(kDownloadEnd, 5s));
    for (uint32_t k = 0; k < 3; ++k) {
        for (RawClient* stream : {&stream1, &stream2}) {
            ASSERT_TRUE(stream->send(kPlaybackToken));
            EXPECT_EQ(firstSecondsOfBlock(*stream), kExampleStart + 60 * k);
        }
    }
    // Channel 1 is past the end; channel 2 not yet: no end message.
    ASSERT_TRUE(stream1.send(kPlaybackToken));
    ASSERT_TRUE(sim.streamLog().waitForPlaybackTokens(1, 4, 5s));
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(sim.streamLog().playbackBlocksSent(1), 3u);
    ASSERT_TRUE(stream2.send(kPlaybackToken));
    const auto end = control.readMessage();
    ASSERT_TRUE(end);
    EXPECT_EQ(end->code, kPlaybackEnd);
    EXPECT_EQ(sim.streamLog().playbackBlocksSent(2), 3u);
    EXPECT_EQ(sim.streamLog().playbackTokenTimes(2).size(), 4u);
    // The live side saw none of it.
    EXPECT_EQ(sim.streamLog().tokens(1), 0u);
    EXPECT_EQ(sim.streamLog().blocksSent(1), 0u);
}

TEST(SimSearch, WithoutBlockSecondsPlaybackAdvancesByWhatTheBlocksHold)
{
    // As the demonstration plays: blocks of 25 frames at 25 a second, each a
    // second of recorded time after the one before.
    RecorderConfig config;
    config.stream.framesPerBlock = 25;
    config.stream.rateDivisor = 0;
    OneChannel recorder(config);
    ASSERT_TRUE(recorder.open());

    ASSERT_TRUE(recorder.control->send(
        frame(kPlaybackStart, words({0xFFFF, 2012, 3, 5, 10, 20, 0}))));
    ASSERT_TRUE(recorder.sim.waitForCommand(kPlaybackStart, 5s));
    for (uint32_t k = 0; k < 3; ++k) {
        ASSERT_TRUE(recorder.stream->send(kPlaybackToken));
        EXPECT_EQ(firstSecondsOfBlock(*recorder.stream), kExampleStart + k) << "block " << k;
    }
}

TEST(SimSearch, RefusedStartAndStopAnswerNoBlocks)
{
    RecorderConfig config;
    config.search.refusePlaybackStart = true;
    RecorderSim sim(config);
    ASSERT_TRUE(sim.start());
    RawClient control(sim.controlPort());
    ASSERT_TRUE(control.login());
    RawClient stream(static_cast<uint16_t>(sim.basePort() + 1));
    ASSERT_TRUE(sim.streamLog().waitForConnections(1, 1, 5s));

    ASSERT_TRUE(control.send(frame(kPlaybackStart, words({0xFFFF, 2012, 3, 5, 10, 20, 0}))));
    const auto refused = control.readMessage();
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->code, kPlaybackStartFailed);
    ASSERT_TRUE(stream.send(kPlaybackToken));
    ASSERT_TRUE(sim.streamLog().waitForPlaybackTokens(1, 1, 5s));

    sim.configure([](RecorderConfig& c) { c.search.refusePlaybackStart = false; });
    ASSERT_TRUE(control.send(frame(kPlaybackStart, words({0xFFFF, 2012, 3, 5, 10, 20, 0}))));
    ASSERT_TRUE(control.send(frame(kPlaybackStop)));
    ASSERT_TRUE(sim.waitForCommand(kPlaybackStop, 5s));
    ASSERT_TRUE(stream.send(kPlaybackToken));
    ASSERT_TRUE(sim.streamLog().waitForPlaybackTokens(1, 2, 5s));
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(sim.streamLog().playbackBlocksSent(1), 0u);
    // The requests wait for the next start: one block each, from its time.
    ASSERT_TRUE(control.send(frame(kPlaybackStart, words({0xFFFF, 2012, 3, 5, 10, 20, 0}))));
    EXPECT_EQ(firstSecondsOfBlock(stream), kExampleStart);
    EXPECT_EQ(firstSecondsOfBlock(stream), kExampleStart + 0u) << "second request";
    EXPECT_TRUE(sim.streamLog().waitForPlaybackBlocksSent(1, 2, 5s));
}

TEST(SimSearch, ScriptedSearchFaultsOddLengthADroppedChannelAndAnswersAfterTheEnd)
{
    RecorderConfig config;
    config.channels = 2;
    config.search.blockSeconds = 60;
    config.search.oddLengths = {{1, "-0000001"}};
    config.search.dropDownloadChannel = 2;
    config.search.dropDownloadAfterBlocks = 1;
    config.search.answerAfterEnd = true;
    config.search.answerAfterEndDelay = 0ms;
    RecorderSim sim(config);
    ASSERT_TRUE(sim.start());
    RawClient control(sim.controlPort());
    ASSERT_TRUE(control.login());
    RawClient stream1(static_cast<uint16_t>(sim.basePort() + 1));
    RawClient stream2(static_cast<uint16_t>(sim.basePort() + 2));
    ASSERT_TRUE(sim.streamLog().waitForConnections(2, 1, 5s));

    // 10:20:00 to 10:21:59: two blocks of a minute each.
    ASSERT_TRUE(control.send(frame(kPlaybackStart, words({0xFFFF, 2012, 3, 5, 10, 20, 0}))));
    ASSERT_TRUE(control.send(frame(kDownloadEnd, words({2012, 3, 5, 10, 21, 59}))));
    ASSERT_TRUE(sim.waitForCommand(kDownloadEnd, 5s));
    ASSERT_TRUE(stream1.send(kPlaybackToken));
    EXPECT_EQ(firstSecondsOfBlock(stream1), kExampleStart);
    // The second block comes behind a length that names no block.
    ASSERT_TRUE(stream1.send(kPlaybackToken));
    EXPECT_EQ(stream1.read(8), Bytes({'-', '0', '0', '0', '0', '0', '0', '1'}));
    EXPECT_EQ(firstSecondsOfBlock(stream1), kExampleStart + 60);

    // Channel 2 closes when its second block is asked for, and drops out.
    ASSERT_TRUE(stream2.send(kPlaybackToken));
    EXPECT_EQ(firstSecondsOfBlock(stream2), kExampleStart);
    ASSERT_TRUE(stream2.send(kPlaybackToken));
    EXPECT_TRUE(stream2.read(8).empty());

    // Channel 1 past the end: the end reply, and still an answer behind it.
    ASSERT_TRUE(stream1.send(kPlaybackToken));
    const auto end = control.readMessage();
    ASSERT_TRUE(end);
    EXPECT_EQ(end->code, kPlaybackEnd);
    EXPECT_TRUE(sim.playback().endReportedAt(sim.playback().current().generation));
    EXPECT_EQ(firstSecondsOfBlock(stream1), kExampleStart + 120);
    ASSERT_TRUE(stream1.send(kPlaybackToken));
    EXPECT_EQ(firstSecondsOfBlock(stream1), kExampleStart + 180);
}
