// The viewer's live sound against the simulated recorder, with the test ALSA
// device behind named pipes that play and record at a steady pace: what the
// viewer plays for a channel is, sample for sample, sox's decoding of the
// datagrams the recorder sent (foreign and odd-sized datagrams left out); the
// microphone reaches the recorder's talk port and decodes back as well as
// FFmpeg's own coder manages; pane clicks keep one receive thread; Disconnect
// sends its commands in order, stops the microphone before them and leaves no
// thread behind.

#include "platform/net/UdpSocket.h"
#include "tests/fixtures/AlsaPipes.h"
#include "tests/fixtures/ConnectionTestSupport.h"
#include "tests/fixtures/G723Tools.h"
#include "tests/fixtures/PlayedSound.h"
#include "tests/fixtures/SoundSignals.h"
#include "tests/recorder_sim/RecorderSim.h"
#include "tests/recorder_sim/SimG723.h"
#include "viewer/live/LiveAudio.h"
#include "viewer/live/LiveView.h"
#include "viewer/protocol/PasswordBlock.h"

#include <gtest/gtest.h>

#include <iostream>

using namespace std::chrono_literals;
using namespace dvr;
using dvr::test::FakeConnectionView;

namespace {

constexpr auto kLimit = std::chrono::seconds(30);
// The recorder sends four times faster than real time, and the pipes take and
// give sound at the same pace.
constexpr auto kDatagramInterval = 128ms;
constexpr size_t kBytesPerSecond = 4 * 16000;

class AudioSteps : public DisconnectSteps {
public:
    AudioSteps(LiveView& live, LiveAudio& audio, RecorderConnection& connection)
        : m_live(live), m_audio(audio), m_connection(connection)
    {
    }
    void stopRecording() override { m_live.StopRecording(); }
    void stopHealthRefresh() override {}
    void hideHealthWindow() override {}
    void reapplyLayout(int) override { m_live.ReapplyLayout(m_connection.state()); }
    void stopAudio() override { m_audio.stopAudio(); }
    bool talking() const override { return m_audio.talking(); }
    void joinAudio() override { m_audio.joinAudio(); }
    void clearTalk() override { m_audio.clearTalk(); }

private:
    LiveView& m_live;
    LiveAudio& m_audio;
    RecorderConnection& m_connection;
};

std::vector<uint8_t> concatenated(const std::vector<sim::SentAudio>& sent)
{
    std::vector<uint8_t> codes;
    for (const sim::SentAudio& datagram : sent)
        codes.insert(codes.end(), datagram.bytes.begin(), datagram.bytes.end());
    return codes;
}

class LiveAudioSim : public testing::Test {
protected:
    ~LiveAudioSim() override
    {
        if (connection && connection->state().connected())
            disconnect();
        // The connection first: it joins the audio's threads through the steps.
        connection.reset();
        steps.reset();
        audioPtr.reset();
    }

    void start(sim::RecorderConfig config = {}, ViewerTiming timing = test::quickTiming())
    {
        recorder = std::make_unique<sim::RecorderSim>(config);
        ASSERT_TRUE(recorder->start());
        connection = std::make_unique<RecorderConnection>(view, timing);
        audioPtr = std::make_unique<LiveAudio>(*connection);
        steps = std::make_unique<AudioSteps>(live, *audioPtr, *connection);
        live.setControlSender([this](const Message& m) { return connection->sendCommand(m); });
        live.setMicrophoneStart([this] { audioPtr->StartMicrophone(); });
        live.setStreamLog([](const std::string&) {});
        connection->setChannelOpener(&live);
        connection->setDisconnectSteps(steps.get());
    }

    sim::RecorderConfig fastAudio()
    {
        sim::RecorderConfig config;
        config.audio.datagramInterval = kDatagramInterval;
        return config;
    }

    void login()
    {
        ConnectInfo info = test::entryFor("admin", recorder->basePort());
        info.passwordBlock = loginPasswordBlock("1234");
        ASSERT_EQ(connection->Connect(info), ConnectResult::Started);
        ASSERT_TRUE(test::waitFor([&] { return connection->state().liveOpen(); }, kLimit));
        // The way back for the sound is open once the recorder has the datagram.
        ASSERT_TRUE(test::waitFor([&] { return recorder->audio().audioClient().has_value(); },
                                  kLimit));
    }

    void disconnect()
    {
        connection->Disconnect();
        connection->FinishDisconnect();
    }

    // The samples the recorder's datagrams so far decode to, as bytes.
    std::vector<uint8_t> referenceBytes()
    {
        return test::pcm16Bytes(test::soxDecodeG723(folder.path(),
                                                    concatenated(recorder->audio().sentAudio())));
    }

    test::TempDir folder;
    test::AlsaTestFiles files;
    std::unique_ptr<test::PlaybackPipe> playback;
    std::unique_ptr<test::CapturePipe> capture;
    FakeConnectionView view;
    std::unique_ptr<sim::RecorderSim> recorder;
    LiveView live{view, [] {
                      LiveTiming timing;
                      timing.channelOpenGap = 10ms;
                      return timing;
                  }()};
    std::unique_ptr<RecorderConnection> connection;
    std::unique_ptr<LiveAudio> audioPtr;
    std::unique_ptr<AudioSteps> steps;

    LiveAudio& audio() { return *audioPtr; }
};

} // namespace

TEST_F(LiveAudioSim, PlaysTheChannelSampleForSampleAndDropsForeignDatagrams)
{
    ASSERT_TRUE(test::haveTool("sox"));
    playback = std::make_unique<test::PlaybackPipe>(files, kBytesPerSecond);
    ASSERT_TRUE(playback->valid());
    start(fastAudio());
    login();
    const sim::UdpPeer client = *recorder->audio().audioClient();
    EXPECT_EQ(client.address, "127.0.0.1");

    const size_t mark = recorder->receivedCount();
    ASSERT_TRUE(audio().OnSelectAudioChannel(1));
    const auto on = recorder->waitForCommand(sim::CMD_AUDIO_ON, kLimit, mark);
    ASSERT_TRUE(on);
    EXPECT_EQ(on->body, (sim::Bytes{1, 0, 0, 0}));
    const auto off = recorder->waitForCommand(sim::CMD_AUDIO_OFF, kLimit, mark);
    ASSERT_TRUE(off);
    EXPECT_LT(off->time, on->time);

    // Among the recorder's datagrams: datagrams of other sizes from the
    // recorder, and one of the right size from another address.
    ASSERT_TRUE(recorder->audio().waitForSentAudio(2, kLimit));
    auto stranger = net::UdpSocket::open(net::Endpoint::parse("127.0.0.2", 0));
    ASSERT_TRUE(stranger) << "cannot bind 127.0.0.2";
    const auto viewerPort = net::Endpoint::parse(client.address, client.port);
    ASSERT_TRUE(viewerPort);
    const std::vector<uint8_t> noise = test::randomBytes(5, sim::kAudioDatagramBytes + 1);
    for (const size_t size : {size_t{1}, size_t{1535}, size_t{1537}, size_t{3072}})
        ASSERT_TRUE(recorder->audio().sendToClient(std::span(noise).first(std::min(size, noise.size()))));
    ASSERT_EQ(stranger.socket->sendTo(*viewerPort,
                                      std::span(noise).first(sim::kAudioDatagramBytes)),
              net::NetResult::ok);

    // Playback starts once three blocks are queued; then the blocks follow.
    const size_t wanted = 8;
    ASSERT_TRUE(recorder->audio().waitForSentAudio(wanted + 2, kLimit));
    std::vector<uint8_t> reference = referenceBytes();
    ASSERT_TRUE(playback->waitFor(
        [&](const std::vector<uint8_t>& played) {
            return test::matchPlayedBlocks(played, reference, LiveAudio::kBlockBytes,
                                           LiveAudio::kSilenceBytes)
                       .blocks >= wanted;
        },
        kLimit))
        << test::matchPlayedBlocks(playback->played(), reference, LiveAudio::kBlockBytes,
                                   LiveAudio::kSilenceBytes)
               .error;
    EXPECT_TRUE(audio().PlaybackStarted());
    disconnect();
    EXPECT_FALSE(audio().PlaybackStarted());

    // Everything played, up to the moment the output stopped, is the
    // recorder's sound in order, whole blocks with silence between them.
    reference = referenceBytes();
    const test::PlayedBlocks matched = test::matchPlayedBlocks(
        playback->played(), reference, LiveAudio::kBlockBytes, LiveAudio::kSilenceBytes);
    EXPECT_TRUE(matched.ok) << matched.error;
    EXPECT_GE(matched.blocks, wanted);
    for (const sim::SentAudio& sent : recorder->audio().sentAudio())
        EXPECT_EQ(sent.channelIndex, 1);
}

TEST_F(LiveAudioSim, ClicksKeepOneReceiverAndDisconnectEndsEveryThread)
{
    playback = std::make_unique<test::PlaybackPipe>(files, kBytesPerSecond);
    sim::RecorderConfig config = fastAudio();
    config.channels = 4;
    start(config);

    // Not connected: nothing happens.
    EXPECT_FALSE(audio().OnSelectAudioChannel(0));
    EXPECT_FALSE(audio().ReceiverRunning());
    login();
    // Beyond the recorder's channel count: nothing is sent.
    size_t mark = recorder->receivedCount();
    EXPECT_FALSE(audio().OnSelectAudioChannel(4));
    EXPECT_FALSE(audio().OnSelectAudioChannel(-1));

    for (int click = 0; click < 20; ++click) {
        ASSERT_TRUE(audio().OnSelectAudioChannel(click % 4));
        EXPECT_LE(test::threadsNamed("audio-recv"), 1u) << click;
    }
    // A thread names itself once it runs; a second one would show from then on.
    EXPECT_TRUE(test::waitFor([] { return test::threadsNamed("audio-recv") == 1; }, kLimit));
    ASSERT_TRUE(recorder->waitForCommandCount(sim::CMD_AUDIO_ON, 20, kLimit, mark));
    EXPECT_EQ(recorder->countOf(sim::CMD_AUDIO_ON), 20u);
    std::vector<uint32_t> codes;
    for (const auto& m : recorder->received())
        if (m.code == sim::CMD_AUDIO_ON || m.code == sim::CMD_AUDIO_OFF)
            codes.push_back(m.code);
    ASSERT_EQ(codes.size(), 40u);
    for (size_t i = 0; i < codes.size(); ++i)
        EXPECT_EQ(codes[i], i % 2 == 0 ? sim::CMD_AUDIO_OFF : sim::CMD_AUDIO_ON) << i;

    // The last click's channel is what plays.
    ASSERT_TRUE(test::waitFor([&] { return audio().PlaybackStarted(); }, kLimit));
    EXPECT_EQ(recorder->audio().audioChannel(), 3);
    // The playback thread carries its creator's name until it names itself.
    EXPECT_TRUE(test::waitFor(
        [] { return test::threadsNamed("sound-out") == 1 && test::threadsNamed("audio-recv") == 1; },
        kLimit))
        << test::threadsNamed("sound-out") << " " << test::threadsNamed("audio-recv");

    // A split button's CMD_AUDIO_OFF leaves the receiver running.
    mark = recorder->receivedCount();
    ASSERT_TRUE(live.OnSplit(4, connection->state()).applied());
    ASSERT_TRUE(recorder->waitForCommand(sim::CMD_AUDIO_OFF, kLimit, mark));
    EXPECT_TRUE(audio().ReceiverRunning());
    EXPECT_TRUE(audio().AudioActive());

    disconnect();
    EXPECT_FALSE(audio().ReceiverRunning());
    EXPECT_FALSE(audio().AudioActive());
    EXPECT_EQ(audio().QueuedBlocks(), 0u);
    for (const char* name : {"audio-recv", "sound-out", "sound-in"})
        EXPECT_EQ(test::threadsNamed(name), 0u) << name;
}

// The playback callback: a block while one is queued, 16 ms of silence while
// the receiver runs and nothing is queued, and a length of 0 (the buffer
// leaves circulation) once the receiver has ended.
TEST_F(LiveAudioSim, PlaybackCallbackFillsSilenceOnlyWhileReceiving)
{
    sim::RecorderConfig config;
    config.audio.datagramInterval = std::chrono::hours(1); // one datagram, at once
    start(config);
    login();
    ASSERT_TRUE(audio().OnSelectAudioChannel(0));
    ASSERT_TRUE(test::waitFor([&] { return audio().QueuedBlocks() == 1; }, kLimit));
    EXPECT_FALSE(audio().PlaybackStarted()); // three are needed

    std::vector<uint8_t> memory(2 * LiveAudio::kPlaybackBufferSamples, 0xAA);
    const auto lend = [&] {
        std::fill(memory.begin(), memory.end(), uint8_t{0xAA});
        CBuffer buffer(memory.data(), static_cast<int32_t>(memory.size()));
        EXPECT_EQ(LiveAudio::SoundOutCallback(&buffer, audioPtr.get()), 1);
        return buffer.GetLength();
    };
    EXPECT_EQ(lend(), LiveAudio::kBlockBytes);
    EXPECT_EQ(lend(), LiveAudio::kSilenceBytes);
    EXPECT_TRUE(std::all_of(memory.begin(), memory.begin() + LiveAudio::kSilenceBytes,
                            [](uint8_t b) { return b == 0; }));
    EXPECT_EQ(memory[LiveAudio::kSilenceBytes], 0xAA);
    disconnect();
    EXPECT_EQ(lend(), 0);
}

TEST_F(LiveAudioSim, TalkSendsTheMicrophoneAsWellAsFfmpegCodesIt)
{
    ASSERT_TRUE(test::haveTool("sox") && test::haveTool("ffmpeg"));
    // Level changes as a voice at a microphone has them.
    std::vector<int16_t> voice;
    for (const double level : {3000.0, 9000.0, 5000.0, 7000.0}) {
        const auto part = test::speechLike(40 + static_cast<uint32_t>(voice.size() % 7), level, 4);
        voice.insert(voice.end(), part.begin(), part.end());
    }
    capture = std::make_unique<test::CapturePipe>(files, voice, kBytesPerSecond,
                                                  2 * LiveAudio::kCaptureSamples);
    ASSERT_TRUE(capture->valid());
    start(fastAudio());

    // Not connected: the box clears again and nothing is sent.
    EXPECT_FALSE(audio().OnTalk(true));
    EXPECT_FALSE(audio().TalkOn());
    login();
    EXPECT_TRUE(audio().CaptureStarted());
    const size_t mark = recorder->receivedCount();
    ASSERT_TRUE(audio().OnTalk(true));
    ASSERT_TRUE(recorder->waitForCommand(sim::CMD_TALK_ON, kLimit, mark));

    const size_t wanted = 10;
    ASSERT_TRUE(recorder->audio().waitForTalk(wanted, kLimit));
    ASSERT_FALSE(audio().OnTalk(false));
    const auto talkOff = recorder->waitForCommand(sim::CMD_TALK_OFF, kLimit, mark);
    ASSERT_TRUE(talkOff);
    // Talk off: the captured sound is dropped again (a buffer on its way may
    // still arrive).
    const size_t atOff = recorder->audio().talkCount();
    const size_t chunks = capture->chunksWritten();
    ASSERT_TRUE(test::waitFor([&] { return capture->chunksWritten() >= chunks + 4; }, kLimit));
    EXPECT_LE(recorder->audio().talkCount(), atOff + 1);

    const std::vector<sim::ReceivedTalk> talk = recorder->audio().talkReceived();
    std::vector<uint8_t> codes;
    for (const sim::ReceivedTalk& datagram : talk) {
        EXPECT_EQ(datagram.bytes.size(), 768u);
        EXPECT_EQ(datagram.source.address, "127.0.0.1");
        codes.insert(codes.end(), datagram.bytes.begin(), datagram.bytes.end());
    }
    const std::vector<int16_t> decoded = test::soxDecodeG723(folder.path(), codes);
    ASSERT_EQ(decoded.size(), talk.size() * LiveAudio::kCaptureSamples);

    // The buffers dropped before talk went on are whole capture buffers: find
    // how many, by the best match.
    size_t best = 0;
    double bestSnr = -1e9;
    for (size_t k = 0; (k + talk.size()) * LiveAudio::kCaptureSamples <= voice.size(); ++k) {
        const std::vector<int16_t> segment(
            voice.begin() + static_cast<std::ptrdiff_t>(k * LiveAudio::kCaptureSamples),
            voice.begin() + static_cast<std::ptrdiff_t>(k * LiveAudio::kCaptureSamples +
                                                        decoded.size()));
        const double snr = test::snrDb(segment, decoded);
        if (snr > bestSnr) {
            bestSnr = snr;
            best = k;
        }
    }
    const std::vector<int16_t> segment(
        voice.begin() + static_cast<std::ptrdiff_t>(best * LiveAudio::kCaptureSamples),
        voice.begin() + static_cast<std::ptrdiff_t>(best * LiveAudio::kCaptureSamples +
                                                    decoded.size()));
    const std::vector<int16_t> ffmpeg = test::ffmpegDecodeG726(
        folder.path(), test::ffmpegEncodeG726(folder.path(), segment, "g726"), "g726");
    ASSERT_GE(ffmpeg.size(), segment.size() * 9 / 10);
    const double reference = test::snrDb(segment, ffmpeg);
    std::cout << "talk from capture buffer " << best << ": ours " << bestSnr << " dB, FFmpeg "
              << reference << " dB\n";
    EXPECT_GE(bestSnr, reference - 0.5);
    EXPECT_GT(bestSnr, 12.0);
}

TEST_F(LiveAudioSim, DisconnectWhileTalkingSendsItsCommandsInOrderAndStopsTheMicrophoneFirst)
{
    capture = std::make_unique<test::CapturePipe>(files, test::speechLike(9, 6000, 20),
                                                  kBytesPerSecond, 2 * LiveAudio::kCaptureSamples);
    playback = std::make_unique<test::PlaybackPipe>(files, kBytesPerSecond);
    // The real pauses of Disconnect.
    ViewerTiming timing = test::quickTiming();
    timing.audioOffPause = ViewerTiming{}.audioOffPause;
    timing.talkOffPause = ViewerTiming{}.talkOffPause;
    start(fastAudio(), timing);
    login();
    ASSERT_TRUE(audio().OnSelectAudioChannel(0));
    ASSERT_TRUE(audio().OnTalk(true));
    ASSERT_TRUE(recorder->audio().waitForTalk(3, kLimit));
    ASSERT_TRUE(test::waitFor([&] { return audio().PlaybackStarted(); }, kLimit));

    const size_t mark = recorder->receivedCount();
    connection->Disconnect();
    const auto returned = std::chrono::steady_clock::now();
    connection->FinishDisconnect();

    const auto audioOff = recorder->waitForCommand(sim::CMD_AUDIO_OFF, kLimit, mark);
    const auto talkOff = recorder->waitForCommand(sim::CMD_TALK_OFF, kLimit, mark);
    ASSERT_TRUE(audioOff && talkOff);
    EXPECT_LT(audioOff->time, talkOff->time);
    EXPECT_GE(talkOff->time - audioOff->time, 350ms);
    EXPECT_GE(returned - talkOff->time, 150ms);
    // The microphone stopped before CMD_AUDIO_OFF left: no talk arrives in
    // the 400 ms before CMD_TALK_OFF (the recorder's sockets are read by
    // different threads, so only a margin tells).
    const auto talk = recorder->audio().talkReceived();
    ASSERT_FALSE(talk.empty());
    EXPECT_LT(talk.back().time, talkOff->time - 300ms);
    EXPECT_FALSE(audio().TalkOn());
    EXPECT_FALSE(audio().CaptureStarted());
    EXPECT_FALSE(audio().PlaybackStarted());
    EXPECT_FALSE(audio().ReceiverRunning());
    for (const char* name : {"audio-recv", "sound-out", "sound-in"})
        EXPECT_EQ(test::threadsNamed(name), 0u) << name;
}

// Between Disconnect and the clean-up 2 s later the connection still counts as
// connected, but its sockets are gone: a click there would start a receive
// thread that nothing ends, and the talk box would stay on for the next
// connection without CMD_TALK_ON.
TEST_F(LiveAudioSim, ClicksAndTalkWhileClosingStartNothing)
{
    start(fastAudio());
    login();
    ASSERT_TRUE(audio().OnSelectAudioChannel(0));
    connection->Disconnect();
    ASSERT_TRUE(connection->state().connected());

    EXPECT_FALSE(audio().OnSelectAudioChannel(1));
    EXPECT_FALSE(audio().ReceiverRunning());
    EXPECT_FALSE(audio().OnTalk(true));
    EXPECT_FALSE(audio().TalkOn());
    EXPECT_EQ(test::threadsNamed("audio-recv"), 0u);
    connection->FinishDisconnect();

    // The next connection listens again.
    login();
    EXPECT_TRUE(audio().OnSelectAudioChannel(1));
    EXPECT_TRUE(audio().ReceiverRunning());
}
