// The simulated recorder's live streams: one block per request token, the
// channel mask and the full-frame flag of the control side, real-time pacing,
// the scripted faults, and the stream log the tests read.

#include "tests/fixtures/ExternalTool.h"
#include "tests/fixtures/H264TestDecoder.h"
#include "tests/fixtures/TestSupport.h"
#include "tests/fixtures/YuvPicture.h"
#include "tests/recorder_sim/CameraStreams.h"
#include "tests/recorder_sim/RecorderSim.h"
#include "tests/recorder_sim/StreamSource.h"
#include "tests/unit/sim/RawClient.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

using namespace std::chrono_literals;
using dvr::sim::RecorderConfig;
using dvr::sim::RecorderSim;
using dvr::sim::StreamFault;
using namespace dvr::simtest;

namespace {

// These tests play the viewer against a recorder started in the same process: they connect a raw
// socket to the base port plus a channel number, send request tokens and check what comes back.
// readBlock fetches one length-prefixed block and takeApart splits it into frames, without using
// the recorder's own code for the format. Commands such as the channel mask travel on a separate
// control connection, so a test polls the recorder until a command has taken effect before it
// sends a token that depends on it. The stream log supplies what the socket cannot show, such as
// tokens counted but not answered. The last test skips the sockets and asks a StreamSource for
// playback blocks directly.
const Bytes kToken = {0xFF, 0xFF, 0xA1, 0x5E};
constexpr uint32_t kChannelMaskCode = 0x1000000B;
constexpr uint32_t kViewFullFrameCode = 0x1000000C;

// The parameter sets the viewer puts before a 352 x 240 channel's first frame,
// as the recorder's documentation lists them.
const Bytes kParameterSets352x240 = {0x00, 0x00, 0x00, 0x01, 0x67, 0x42, 0x00, 0x1e, 0x9a, 0x74, 0x0b,
                                     0x0f, 0xc8, 0x00, 0x00, 0x00, 0x01, 0x68, 0xce, 0x32, 0x28};

// One frame as its 32-byte header and payload give it. The info word packs three values: payload
// length in bits 0 to 19, frame type in bits 21 and 22, and channel in bits 24 to 27. For example
// 0x02200010 is a 16-byte payload of type 1, so not a key frame, on channel 2.
struct Frame {
    uint8_t standard = 0;
    uint8_t divisor = 0;
    uint32_t info = 0;
    int width = 0;
    int height = 0;
    uint32_t seconds = 0;
    uint32_t micros = 0;
    Bytes payload;
    uint32_t length() const { return info & 0xFFFFF; }
    // Counts from zero, while ports and the stream log count from one: the socket on base port + 1
    // carries frames with channel 0.
    int channel() const { return static_cast<int>((info >> 24) & 0xF); }
    // Type 1 alone means a frame that is not a key frame; 0, 2 and 3 all count as key frames here.
    bool key() const { return ((info >> 21) & 3) != 1; }
};

// A block as far as it could be read. When parsing stops early, the frames before that point stay
// in the list and wellFormed keeps its initial false, so a test can look at both.
struct Block {
    std::string lengthText;
    Bytes bytes;
    std::vector<Frame> frames;
    bool wellFormed = false; // a VolPrefix, then frames filling the block exactly
};

// Declared ahead because readBlock calls it before its definition.
void takeApart(Block& block);

// Reads one block as the wire carries it and takes it apart with its own reader.
std::optional<Block> readBlock(RawClient& client)
{
    const Bytes digits = client.read(8);
    if (digits.size() != 8)
        return std::nullopt;
    Block block;
    block.lengthText.assign(digits.begin(), digits.end());
    // Base 10 is given explicitly because the text is padded with zeros, which base 0 would take
    // for octal.
    const size_t length = std::strtoul(block.lengthText.c_str(), nullptr, 10);
    block.bytes = client.read(length);
    // A short body gives no block at all, so a result from readBlock always holds as many bytes as
    // its length text stated.
    if (block.bytes.size() != length)
        return std::nullopt;
    takeApart(block);
    return block;
}

// Takes a block's bytes apart into its frames with the test's own reader.
void takeApart(Block& block)
{
    const Bytes& b = block.bytes;
    const Bytes vol = {0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01};
    // The size is checked first, so the comparison cannot run past a short buffer. Only the first
    // seven of the 30 prefix bytes are compared; the rest are skipped unread.
    if (b.size() < 30 || !std::equal(vol.begin(), vol.end(), b.begin()))
        return;
    size_t at = 30;
    // A whole header must fit and start with FF FF. Otherwise the loop ends with the position
    // short of the end, which leaves the block not well formed.
    while (at + 32 <= b.size() && b[at] == 0xFF && b[at + 1] == 0xFF) {
        Frame f;
        f.standard = b[at + 2];
        f.divisor = b[at + 3];
        f.info = wordAt(b, at + 4);
        // Width and height are 16-bit values with the low byte first; 352 arrives as 60 01.
        f.width = b[at + 8] | b[at + 9] << 8;
        f.height = b[at + 10] | b[at + 11] << 8;
        f.seconds = wordAt(b, at + 12);
        f.micros = wordAt(b, at + 16);
        // The stated length is tested before the payload is copied. Returning here keeps the
        // frames already taken, which is how the overrun fault comes to show four frames and
        // wellFormed false.
        if (at + 32 + f.length() > b.size())
            return;
        f.payload.assign(b.begin() + static_cast<ptrdiff_t>(at + 32),
                         b.begin() + static_cast<ptrdiff_t>(at + 32 + f.length()));
        at += 32 + f.length();
        block.frames.push_back(std::move(f));
    }
    // True only if the last payload ends on the block's last byte: two frames of 100 bytes need 30
    // + 132 + 132 = 294. A bare 30-byte prefix also passes, so the frame count has to be checked
    // separately.
    block.wellFormed = at == b.size();
}

// Pacing is off, so blocks come as fast as they are asked for and tests of content do not wait in
// real time.
RecorderConfig fastConfig(int channels = 4)
{
    RecorderConfig config;
    config.channels = channels;
    config.stream.realTime = false;
    return config;
}

// Only sends the command; it does not wait for it to take effect. The ASSERT needs a void function
// and, when it fails, leaves just this helper, so the calling test runs on.
void setMask(RawClient& control, uint32_t mask)
{
    ASSERT_TRUE(control.send(frame(kChannelMaskCode, word(mask))));
}

} // namespace

TEST(SimStreams, EveryTokenBuysOneBlockOfTheChannelsOwnFrames)
{
    RecorderSim sim(fastConfig());
    ASSERT_TRUE(sim.start());
    for (int channel = 1; channel <= 4; ++channel) {
        RawClient client(static_cast<uint16_t>(sim.basePort() + channel));
        ASSERT_TRUE(client.connected());
        ASSERT_TRUE(sim.streamLog().waitForConnections(channel, 1, 5s));
        // Nothing is sent before a request.
        std::this_thread::sleep_for(100ms);
        EXPECT_EQ(sim.streamLog().blocksSent(channel), 0u);

        // Two tokens in one write and one split over two writes: three blocks.
        ASSERT_TRUE(client.send({0xFF, 0xFF, 0xA1, 0x5E, 0xFF, 0xFF, 0xA1, 0x5E, 0xFF}));
        // Completes the token whose first FF ended the previous write. The recorder has to carry a
        // partial token over from one read to the next to find it.
        ASSERT_TRUE(client.send({0xFF, 0xA1, 0x5E}));
        // Kept outside the block loop so that time is checked across block borders too. Frames
        // within one second share the value, hence "not less" rather than "greater".
        uint32_t lastSeconds = 0;
        for (int i = 0; i < 3; ++i) {
            const auto block = readBlock(client);
            ASSERT_TRUE(block);
            EXPECT_TRUE(block->wellFormed);
            ASSERT_EQ(block->frames.size(), 5u);
            // Three blocks of five frames cover frames 0 to 14, so only the very first one is a
            // key frame.
            EXPECT_EQ(block->frames[0].key(), i == 0); // a key frame every 25 frames
            for (const Frame& f : block->frames) {
                EXPECT_EQ(f.channel(), channel - 1);
                EXPECT_EQ(f.width, 352);
                EXPECT_EQ(f.height, 240);
                EXPECT_EQ(f.standard, 1);
                EXPECT_EQ(f.divisor, 1);
                EXPECT_GE(f.seconds, lastSeconds);
                lastSeconds = f.seconds;
            }
            // One frame at 25 a second lasts 40000 microseconds. Only the microsecond parts are
            // subtracted, so this relies on both frames lying in the same second.
            EXPECT_EQ(block->frames[1].micros - block->frames[0].micros, 40000u);
        }
        EXPECT_TRUE(sim.streamLog().waitForTokens(channel, 3, 5s));
        EXPECT_TRUE(sim.streamLog().waitForBlocksSent(channel, 3, 5s));
        // Gives a surplus fourth block time to appear before the count is taken as final.
        std::this_thread::sleep_for(50ms);
        EXPECT_EQ(sim.streamLog().blocksSent(channel), 3u);
        EXPECT_EQ(sim.streamLog().sentBlocks(channel).size(), 3u);
        // The token split over two writes must not be counted as stray bytes.
        EXPECT_EQ(sim.streamLog().strayBytes(channel), 0u);
    }
    // The log counts connections made, not those open: it is still 1 after the loop's client for
    // channel 1 has gone out of scope.
    EXPECT_EQ(sim.streamLog().connections(1), 1);
}

TEST(SimStreams, FramesDecodeToTheChannelPicture)
{
    RecorderSim sim(fastConfig());
    ASSERT_TRUE(sim.start());
    for (int channel : {1, 3}) {
        RawClient client(static_cast<uint16_t>(sim.basePort() + channel));
        ASSERT_TRUE(client.send(kToken));
        const auto block = readBlock(client);
        ASSERT_TRUE(block);
        dvr::test::H264TestDecoder decoder;
        // The payloads are decoded behind these parameter sets, which have to come first because
        // an H.264 decoder cannot read a slice without them.
        decoder.decode(kParameterSets352x240);
        const auto expected = dvr::test::makeChannelPicture(channel - 1, 352, 240);
        for (const Frame& f : block->frames) {
            const auto result = decoder.decode(f.payload);
            EXPECT_EQ(result.sendError, 0);
            // Each payload must yield its picture at once, with none held back for reordering. The
            // comparison below is exact, so every frame of a block has to reproduce the channel's
            // picture without loss.
            ASSERT_EQ(result.pictures.size(), 1u);
            EXPECT_TRUE(result.pictures[0] == expected) << "channel " << channel;
        }
    }
}

TEST(SimStreams, StrayBytesAreSkippedAndCounted)
{
    RecorderSim sim(fastConfig());
    ASSERT_TRUE(sim.start());
    RawClient client(static_cast<uint16_t>(sim.basePort() + 2));
    // Puts two bytes before the token and one after it in a single write, so the token has to be
    // found in the middle of other data.
    ASSERT_TRUE(client.send({0x01, 0x02, 0xFF, 0xFF, 0xA1, 0x5E, 0x03}));
    ASSERT_TRUE(readBlock(client));
    EXPECT_TRUE(sim.streamLog().waitForTokens(2, 1, 5s));
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(sim.streamLog().strayBytes(2), 2u); // the 03 may still begin a token
    EXPECT_EQ(sim.streamLog().tokens(2), 1u);
}

TEST(SimStreams, ChannelMaskHoldsRequestsUntilTheChannelIsStreamedAgain)
{
    RecorderSim sim(fastConfig());
    ASSERT_TRUE(sim.start());
    RawClient control(sim.controlPort());
    ASSERT_TRUE(control.login());
    setMask(control, 0x1); // channel 1 only
    // The token goes over another socket, with no order between the two. Without this wait it
    // could arrive before the mask and be answered.
    ASSERT_TRUE(dvr::test::waitFor([&] { return sim.channelMask() == 0x1u; }));

    RawClient second(static_cast<uint16_t>(sim.basePort() + 2));
    ASSERT_TRUE(second.send(kToken));
    ASSERT_TRUE(sim.streamLog().waitForTokens(2, 1, 5s));
    std::this_thread::sleep_for(100ms);
    // The token was counted but not answered: the mask holds a request back, it does not discard
    // it.
    EXPECT_EQ(sim.streamLog().blocksSent(2), 0u);

    // Sets bits 0 and 1, for channels 1 and 2. No new token is sent, so the block read next can
    // only be the answer to the one held.
    setMask(control, 0x3);
    const auto block = readBlock(second);
    ASSERT_TRUE(block);
    EXPECT_EQ(block->frames.at(0).channel(), 1);

    // A new login streams every channel again.
    RawClient other(sim.controlPort());
    setMask(control, 0x0);
    // The cleared mask must be in force before the second login; if it were applied afterwards it
    // would undo the reset being tested.
    ASSERT_TRUE(dvr::test::waitFor([&] { return sim.channelMask() == 0; }));
    ASSERT_TRUE(other.login());
    // Read straight after login() returns, without polling, so the recorder has to reset the mask
    // before it completes the login.
    EXPECT_EQ(sim.channelMask(), 0xFFFFFFFFu);
}

TEST(SimStreams, WithoutFullFramesEveryBlockIsOneKeyFrame)
{
    RecorderSim sim(fastConfig());
    ASSERT_TRUE(sim.start());
    RawClient control(sim.controlPort());
    ASSERT_TRUE(control.login());
    ASSERT_TRUE(control.send(frame(kViewFullFrameCode, word(0))));
    // Waits until the flag is off, since a token that overtook the command would get an ordinary
    // five-frame block.
    ASSERT_TRUE(dvr::test::waitFor([&] { return !sim.fullFrame(); }));

    RawClient client(static_cast<uint16_t>(sim.basePort() + 1));
    ASSERT_TRUE(client.send(kToken));
    ASSERT_TRUE(client.send(kToken));
    const auto first = readBlock(client);
    const auto second = readBlock(client);
    ASSERT_TRUE(first && second);
    ASSERT_EQ(first->frames.size(), 1u);
    ASSERT_EQ(second->frames.size(), 1u);
    EXPECT_TRUE(first->frames[0].key());
    EXPECT_TRUE(second->frames[0].key());
    // The key frames are 25 frames (one second at 25 frames/s) apart.
    EXPECT_EQ(second->frames[0].seconds - first->frames[0].seconds, 1u);

    ASSERT_TRUE(control.send(frame(kViewFullFrameCode, word(1))));
    ASSERT_TRUE(dvr::test::waitFor([&] { return sim.fullFrame(); }));
    ASSERT_TRUE(client.send(kToken));
    const auto full = readBlock(client);
    ASSERT_TRUE(full);
    EXPECT_EQ(full->frames.size(), 5u);
}

TEST(SimStreams, RealTimePacingFollowsTheFrameHeaders)
{
    RecorderConfig config;
    config.channels = 4;
    config.stream.videoStandard = 0; // NTSC, 30 frames/s
    config.stream.rateDivisor = 2;   // 15 frames/s
    config.stream.framesPerBlock = 3;
    RecorderSim sim(config);
    ASSERT_TRUE(sim.start());
    RawClient client(static_cast<uint16_t>(sim.basePort() + 1));
    // All four requests are queued up front, so the recorder's pacing sets the time between blocks
    // and not the client's round trips.
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE(client.send(kToken));
    // Taken after the tokens are sent, when the first block may already be on its way. The limit
    // of 590 ms instead of 600 allows for that late start.
    const auto start = std::chrono::steady_clock::now();
    std::vector<Block> blocks;
    for (int i = 0; i < 4; ++i) {
        auto block = readBlock(client);
        ASSERT_TRUE(block);
        blocks.push_back(std::move(*block));
    }
    // Three blocks after the first, 3 frames of 1/15 s each: at least 0.6 s.
    EXPECT_GE(std::chrono::steady_clock::now() - start, 590ms);
    const Frame& a = blocks[0].frames[0];
    const Frame& b = blocks[3].frames[0];
    // Widened to signed 64 bits because the microsecond part can fall while the second rises: from
    // 10 s 900000 to 11 s 500000 gives 1000000 + 500000 - 900000 = 600000.
    const int64_t stepMicros = (int64_t{b.seconds} - a.seconds) * 1000000 + b.micros - a.micros;
    // Block 3 starts nine frames after block 0, and nine frames at 15 a second are 600000
    // microseconds.
    EXPECT_EQ(stepMicros, 9 * 1000000 / 15);
}

TEST(SimStreams, ScriptedFaultsSpoilOneBlockOfOneChannel)
{
    RecorderConfig config = fastConfig(8);
    // Faults are keyed by channel number from one; the second value is the block's index from
    // zero, so 1 here spoils the answer to the second token.
    config.stream.faults[1] = {StreamFault::Kind::BadLengthText, 1};
    config.stream.faults[2] = {StreamFault::Kind::OversizeLength, 0};
    config.stream.faults[3] = {StreamFault::Kind::FrameOverrun, 0};
    config.stream.faults[4] = {StreamFault::Kind::HugePicture, 0};
    config.stream.faults[5] = {StreamFault::Kind::DropMidBlock, 0};
    RecorderSim sim(config);
    ASSERT_TRUE(sim.start());

    RawClient one(static_cast<uint16_t>(sim.basePort() + 1));
    ASSERT_TRUE(one.send(kToken));
    ASSERT_TRUE(one.send(kToken));
    EXPECT_TRUE(readBlock(one)->wellFormed);
    // The bad text is eight extra bytes ahead of an intact block. It is read by hand, after which
    // readBlock finds the block's real length text.
    EXPECT_EQ(one.read(8), Bytes({'-', '0', '0', '0', '0', '0', '0', '1'}));
    EXPECT_TRUE(readBlock(one)->wellFormed);

    RawClient two(static_cast<uint16_t>(sim.basePort() + 2));
    ASSERT_TRUE(two.send(kToken));
    // Only the length text is looked at. Reading on would mean waiting for 600000 bytes.
    EXPECT_EQ(two.read(8), Bytes({'0', '0', '6', '0', '0', '0', '0', '0'}));

    RawClient three(static_cast<uint16_t>(sim.basePort() + 3));
    ASSERT_TRUE(three.send(kToken));
    const auto overrun = readBlock(three);
    ASSERT_TRUE(overrun);
    EXPECT_FALSE(overrun->wellFormed);
    EXPECT_EQ(overrun->frames.size(), 4u); // the fifth states 1000 bytes more than there are

    RawClient four(static_cast<uint16_t>(sim.basePort() + 4));
    ASSERT_TRUE(four.send(kToken));
    const auto huge = readBlock(four);
    ASSERT_TRUE(huge);
    // The fault changes the picture size in the headers but not the lengths, so the block still
    // divides exactly into frames.
    EXPECT_TRUE(huge->wellFormed);
    for (const Frame& f : huge->frames) {
        EXPECT_EQ(f.width, 4000);
        EXPECT_EQ(f.height, 4000);
    }
    // Only the scripted block is spoiled.
    ASSERT_TRUE(four.send(kToken));
    EXPECT_EQ(readBlock(four)->frames.at(0).width, 352);

    RawClient five(static_cast<uint16_t>(sim.basePort() + 5));
    ASSERT_TRUE(five.send(kToken));
    const Bytes digits = five.read(8);
    ASSERT_EQ(digits.size(), 8u);
    const size_t length = std::strtoul(std::string(digits.begin(), digits.end()).c_str(), nullptr, 10);
    // The length text is right but the connection ends halfway through the body, so the read comes
    // back short.
    EXPECT_EQ(five.read(length).size(), length / 2);
    // Clients one to four are still in scope and connected; only the fifth stream has been
    // dropped.
    EXPECT_TRUE(sim.streamLog().waitForOpenConnections(4, 5s));
    // A block cut off partway does not count as sent.
    EXPECT_EQ(sim.streamLog().blocksSent(5), 0u);
}

TEST(SimStreams, ClosedChannelsRefuseAndStopEndsEveryStream)
{
    RecorderConfig config = fastConfig(4);
    config.stream.closedChannels = {3};
    RecorderSim sim(config);
    ASSERT_TRUE(sim.start());
    RawClient refused(static_cast<uint16_t>(sim.basePort() + 3));
    EXPECT_FALSE(refused.connected());
    // With four channels there is no listener on base port + 5.
    RawClient beyond(static_cast<uint16_t>(sim.basePort() + 5));
    EXPECT_FALSE(beyond.connected());

    RawClient a(static_cast<uint16_t>(sim.basePort() + 1));
    RawClient b(static_cast<uint16_t>(sim.basePort() + 2));
    // Counts only the two accepted clients; the two refused attempts above leave no trace in it.
    ASSERT_TRUE(sim.streamLog().waitForOpenConnections(2, 5s));
    EXPECT_TRUE(sim.dropStream(2));
    EXPECT_TRUE(b.closedByPeer());
    EXPECT_TRUE(sim.streamLog().waitForOpenConnections(1, 5s));
    sim.stop();
    EXPECT_TRUE(a.closedByPeer());
    // The log can still be read after stop(), and by then it shows every stream closed.
    EXPECT_EQ(sim.streamLog().openConnections(), 0);
}

// Camera streams: every channel sends its own 704 x 576 PAL camera stream,
// looped at a key frame, in the usual blocks and frame headers. Behind the
// fixed parameter sets the viewer puts before a channel's first frame, the
// frames decode one picture each, sample for sample what FFmpeg's own program
// makes of the bare stream.
TEST(SimStreams, CameraStreamsDecodeFrameForFrameBehindTheFixedParameterSets)
{
    // The fixed parameter sets for 704 x 576, as the recorder's documentation lists them.
    const Bytes parameterSets704x576 = {0x00, 0x00, 0x00, 0x01, 0x67, 0x42, 0x00, 0x1e,
                                        0x9a, 0x74, 0x05, 0x80, 0x93, 0x20, 0x00, 0x00,
                                        0x00, 0x01, 0x68, 0xce, 0x32, 0x28};
    constexpr int kWidth = 704;
    constexpr int kHeight = 576;
    constexpr size_t kBlocks = 12; // 60 frames: past the 50-frame loop
    std::string error;
    RecorderConfig config = fastConfig();
    config.stream.width = kWidth;
    config.stream.height = kHeight;
    config.stream.rateDivisor = 0; // the whole PAL rate, as a camera at 25 frames a second
    config.stream.camera =
        dvr::sim::makeCameraStreams(4, kWidth, kHeight, 50, dvr::test::outputDir(), error);
    // The maker returns nothing on failure and leaves the reason in error, so the test stops here
    // with that text.
    ASSERT_TRUE(config.stream.camera) << error;
    RecorderSim sim(config);
    ASSERT_TRUE(sim.start());

    std::vector<dvr::test::YuvPicture> firstPictures;
    for (int channel : {1, 2}) {
        RawClient client(static_cast<uint16_t>(sim.basePort() + channel));
        Bytes stream;
        std::vector<Frame> frames;
        for (size_t i = 0; i < kBlocks; ++i) {
            ASSERT_TRUE(client.send(kToken));
            const auto block = readBlock(client);
            ASSERT_TRUE(block && block->wellFormed);
            for (const Frame& f : block->frames)
                frames.push_back(f);
        }
        ASSERT_EQ(frames.size(), kBlocks * 5);
        for (size_t i = 0; i < frames.size(); ++i) {
            const Frame& f = frames[i];
            EXPECT_EQ(f.channel(), channel - 1);
            EXPECT_EQ(f.width, kWidth);
            EXPECT_EQ(f.height, kHeight);
            EXPECT_EQ(f.standard, 1);
            EXPECT_EQ(f.divisor, 0);
            // The 50-frame stream has key frames at 0 and 25, and the loop begins again at 50, so
            // the spacing of 25 carries on across the seam.
            EXPECT_EQ(f.key(), i % 25 == 0) << "frame " << i;
            // Seconds count from the first frame, whose microseconds come off in the next line. If
            // the first frame is at 100 s 0, frame 26 at 101 s 40000 gives 1040000, which is 26 *
            // 40000. Time must not jump back when the pictures loop.
            const uint64_t micros = uint64_t{f.seconds - frames[0].seconds} * 1000000 + f.micros;
            EXPECT_EQ(micros - frames[0].micros, i * 40000) << "frame " << i;
            // Collects the payloads alone, without headers or the fixed parameter sets, so ffmpeg
            // has to decode with what the stream itself carries.
            stream.insert(stream.end(), f.payload.begin(), f.payload.end());
        }

        dvr::test::H264TestDecoder decoder;
        decoder.decode(parameterSets704x576);
        std::vector<dvr::test::YuvPicture> pictures;
        for (const Frame& f : frames) {
            auto result = decoder.decode(f.payload);
            EXPECT_EQ(result.sendError, 0);
            ASSERT_EQ(result.pictures.size(), 1u);
            pictures.push_back(std::move(result.pictures[0]));
        }

        const auto folder = dvr::test::outputDir() / "camera-streams";
        std::filesystem::create_directories(folder);
        const auto in = folder / ("channel" + std::to_string(channel) + ".h264");
        const auto out = folder / ("channel" + std::to_string(channel) + ".yuv");
        dvr::test::writeFile(in, stream);
        // Needs ffmpeg to be installed. The -y option overwrites the output of an earlier run
        // instead of asking, and -v error keeps the output to messages worth showing on failure.
        const auto tool = dvr::test::runTool("ffmpeg -v error -y -threads 1 -f h264 -i '" +
                                             in.string() +
                                             "' -f rawvideo -pix_fmt yuv420p '" + out.string() + "'");
        ASSERT_EQ(tool.exitCode, 0) << tool.output;
        const Bytes reference = dvr::test::readFile(out);
        // A yuv420p frame is a full luma plane followed by U and V at a quarter of its size each.
        // For 704 x 576 that is 405504 + 2 * 101376 = 608256 bytes, with U starting at 405504 and
        // V at 506880.
        const size_t lumaBytes = size_t{kWidth} * kHeight;
        const size_t frameBytes = lumaBytes * 3 / 2;
        // Must hold before the comparisons below, which step through the reference by frame size
        // and do no bounds check of their own.
        ASSERT_EQ(reference.size(), frameBytes * pictures.size());
        for (size_t i = 0; i < pictures.size(); ++i) {
            const dvr::test::YuvPicture& p = pictures[i];
            ASSERT_EQ(p.width, kWidth);
            ASSERT_EQ(p.height, kHeight);
            const auto at = reference.begin() + static_cast<ptrdiff_t>(i * frameBytes);
            EXPECT_TRUE(std::equal(p.y.begin(), p.y.end(), at)) << "luma of frame " << i;
            EXPECT_TRUE(std::equal(p.u.begin(), p.u.end(), at + static_cast<ptrdiff_t>(lumaBytes)))
                << "U of frame " << i;
            EXPECT_TRUE(std::equal(p.v.begin(), p.v.end(),
                                   at + static_cast<ptrdiff_t>(lumaBytes + lumaBytes / 4)))
                << "V of frame " << i;
        }
        // The loop starts again at the stream's first frame.
        EXPECT_TRUE(pictures[50] == pictures[0]);
        firstPictures.push_back(pictures[0]);
    }
    // Each channel shows a scene of its own.
    EXPECT_FALSE(firstPictures[0] == firstPictures[1]);
}

TEST(SimStreams, CameraPlaybackBlocksRunFromAKeyFrameOfTheChannelsCameraStream)
{
    std::string error;
    dvr::sim::StreamSettings settings;
    settings.width = 704;
    settings.height = 576;
    settings.rateDivisor = 0;
    settings.framesPerBlock = 30; // past the second key frame of a block
    settings.camera =
        dvr::sim::makeCameraStreams(4, settings.width, settings.height, 50, dvr::test::outputDir(), error);
    ASSERT_TRUE(settings.camera) << error;
    // The streams are asked for by channel number from one, while the frame headers checked below
    // show the same channel as 2.
    const auto& camera = settings.camera->of(3);
    ASSERT_EQ(camera.size(), 50u);
    dvr::sim::StreamSource source(3, settings);
    for (uint64_t number = 0; number < 3; ++number) {
        Block block;
        // The source gives the block without the eight-digit length text, so it goes straight to
        // takeApart and lengthText stays empty.
        block.bytes = source.playbackBlock(1000, number);
        takeApart(block);
        ASSERT_TRUE(block.wellFormed) << "block " << number;
        ASSERT_EQ(block.frames.size(), 30u);
        // Even-numbered blocks start at stream frame 0 and odd ones at 25, the two key frames of
        // the 50-frame stream.
        const size_t from = (number % 2) * 25; // blocks take the stream's key frames in turn
        for (size_t i = 0; i < block.frames.size(); ++i) {
            const Frame& f = block.frames[i];
            // Wraps at the end of the stream: block 1 runs through frames 25 to 49 and then 0 to
            // 4.
            const size_t at = (from + i) % camera.size();
            EXPECT_EQ(f.payload, camera[at].payload) << "block " << number << " frame " << i;
            EXPECT_EQ(f.key(), at % 25 == 0) << "block " << number << " frame " << i;
            EXPECT_EQ(f.channel(), 2);
            EXPECT_EQ(f.width, 704);
            // Each block is timed from the second passed in, whatever its number. The last frame,
            // 29, is at 1001 s 160000, which is 1160000 = 29 * 40000.
            EXPECT_EQ(uint64_t{f.seconds - 1000} * 1000000 + f.micros, i * 40000);
        }
    }
    // The duration includes the last frame's own 40 ms: 1.2 s, although that frame starts at 1.16
    // s.
    EXPECT_EQ(source.lastBlockDuration(), std::chrono::microseconds(30 * 40000));
}
