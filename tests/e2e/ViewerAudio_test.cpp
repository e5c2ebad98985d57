// The main window's sound against the recorder simulator, with the test ALSA
// device behind named pipes: a click on a pane frames it in green and plays
// that channel's sound sample for sample as sox decodes the recorder's
// datagrams; the talk box sends the microphone to the recorder's talk port;
// the mute box and the volume slider set the speaker volume; Disconnect while
// talking sends CMD_AUDIO_OFF and CMD_TALK_OFF with their pauses; and after
// DISCON and after POWER no sound thread is left.

#include "tests/e2e/ViewerSimFixture.h"

#include "media/SpeakerMixer.h"
#include "media/widgets/CChildWindow.h"
#include "platform/ui/BitmapSlider.h"
#include "platform/ui/SkinCheckBox.h"
#include "tests/fixtures/AlsaPipes.h"
#include "tests/fixtures/G723Tools.h"
#include "tests/fixtures/PlayedSound.h"
#include "tests/fixtures/SoundSignals.h"
#include "tests/recorder_sim/SimG723.h"
#include "viewer/live/LiveAudio.h"

#include <gtest/gtest.h>

#include <QTest>

#include <mutex>

namespace {

using namespace std::chrono_literals;
namespace sim = dvr::sim;
namespace control = dvr::control;
using dvr::LiveAudio;
using dvr::test::processEventsUntil;

constexpr auto kLimit = std::chrono::seconds(30);
// The recorder sends four times faster than real time; the pipes play and
// record at the same pace.
constexpr auto kDatagramInterval = 128ms;
constexpr size_t kBytesPerSecond = 4 * 16000;
const char* const kSoundThreads[] = {"audio-recv", "sound-out", "sound-in"};
const std::initializer_list<uint32_t> kAudioCodes = {sim::CMD_AUDIO_ON, sim::CMD_AUDIO_OFF,
                                                     sim::CMD_TALK_ON, sim::CMD_TALK_OFF};
// Disconnect while listening and talking: the re-applied layout's
// CMD_AUDIO_OFF, then its own, and CMD_TALK_OFF.
const std::vector<uint32_t> kDisconnectAudioCodes = {sim::CMD_AUDIO_OFF, sim::CMD_AUDIO_OFF,
                                                     sim::CMD_TALK_OFF};

// A speaker mixer of the test's own: the volume it holds and every volume set.
class TestMixer : public dvr::SpeakerMixer {
public:
    explicit TestMixer(int32_t volume) : m_volume(volume) {}
    int32_t GetVolume() override
    {
        std::lock_guard lock(m_mutex);
        return m_volume;
    }
    void SetVolume(uint32_t volume) override
    {
        std::lock_guard lock(m_mutex);
        m_sets.push_back(volume);
        if (m_volume >= 0)
            m_volume = static_cast<int32_t>(volume);
    }
    // The volume changed by another program.
    void change(int32_t volume)
    {
        std::lock_guard lock(m_mutex);
        m_volume = volume;
    }
    std::vector<uint32_t> sets() const
    {
        std::lock_guard lock(m_mutex);
        return m_sets;
    }

private:
    mutable std::mutex m_mutex;
    int32_t m_volume;
    std::vector<uint32_t> m_sets;
};

std::vector<uint8_t> concatenated(const std::vector<sim::SentAudio>& sent)
{
    std::vector<uint8_t> codes;
    for (const sim::SentAudio& datagram : sent)
        codes.insert(codes.end(), datagram.bytes.begin(), datagram.bytes.end());
    return codes;
}

class ViewerAudio : public dvr::test::ViewerSimTest {
protected:
    ~ViewerAudio() override
    {
        // The window's sound devices close before the pipes behind them go.
        window.reset();
    }

    void startFastRecorder(int channels = 4)
    {
        startRecorder([channels](sim::RecorderConfig& config) {
            config.channels = channels;
            config.audio.datagramInterval = kDatagramInterval;
        });
    }

    // The window with the speaker `mixer` and, when `realPauses`, the real
    // pauses after CMD_AUDIO_OFF and CMD_TALK_OFF.
    void makeAudioWindow(dvr::SpeakerMixer* mixer = nullptr, bool realPauses = false)
    {
        dvr::ViewerTiming timing = dvr::test::shortTiming();
        if (realPauses) {
            timing.audioOffPause = dvr::ViewerTiming{}.audioOffPause;
            timing.talkOffPause = dvr::ViewerTiming{}.talkOffPause;
        }
        window = std::make_unique<CRV_PYLO_NetViewerDlg>(nullptr, timing,
                                                         dvr::test::shortLiveTiming(), mixer);
        window->show();
    }

    void startPlayback()
    {
        playback = std::make_unique<dvr::test::PlaybackPipe>(files, kBytesPerSecond);
        ASSERT_TRUE(playback->valid());
    }

    void startMicrophone(std::vector<int16_t> voice)
    {
        capture = std::make_unique<dvr::test::CapturePipe>(files, std::move(voice), kBytesPerSecond,
                                                           2 * LiveAudio::kCaptureSamples);
        ASSERT_TRUE(capture->valid());
    }

    void clickPane(int k)
    {
        QTest::mouseClick(window->VideoWindow(k), Qt::LeftButton, Qt::NoModifier, QPoint(30, 30));
    }

    void clickBox(int controlId) { QTest::mouseClick(window->CheckBox(controlId), Qt::LeftButton); }

    bool boxTicked(int controlId) const { return window->CheckBox(controlId)->isChecked(); }

    // The recorder's datagrams so far as sox decodes them, as bytes.
    std::vector<uint8_t> referenceBytes()
    {
        return dvr::test::pcm16Bytes(
            dvr::test::soxDecodeG723(folder.path(), concatenated(recorder->audio().sentAudio())));
    }

    // What was played so far against what the recorder had sent by then.
    dvr::test::PlayedBlocks playedBlocks()
    {
        const std::vector<uint8_t> played = playback->played();
        return dvr::test::matchPlayedBlocks(played, referenceBytes(), LiveAudio::kBlockBytes,
                                            LiveAudio::kSilenceBytes);
    }

    // The messages the recorder received from `mark` on, among `codes`.
    std::vector<uint32_t> codesAmong(size_t mark, std::initializer_list<uint32_t> codes) const
    {
        std::vector<uint32_t> found;
        const auto received = recorder->received();
        for (size_t i = mark; i < received.size(); ++i)
            if (std::find(codes.begin(), codes.end(), received[i].code) != codes.end())
                found.push_back(received[i].code);
        return found;
    }

    // The last `code` received from `mark` on before the first `until`.
    std::optional<sim::ReceivedMessage> lastBefore(size_t mark, uint32_t code, uint32_t until) const
    {
        std::optional<sim::ReceivedMessage> last;
        const auto received = recorder->received();
        for (size_t i = mark; i < received.size() && received[i].code != until; ++i)
            if (received[i].code == code)
                last = received[i];
        return last;
    }

    static bool noSoundThreads()
    {
        for (const char* name : kSoundThreads)
            if (dvr::test::threadsNamed(name) != 0)
                return false;
        return true;
    }

    static std::string soundThreadCounts()
    {
        std::string text;
        for (const char* name : kSoundThreads)
            text += std::string(name) + "=" + std::to_string(dvr::test::threadsNamed(name)) + " ";
        return text;
    }

    // Declared after the window's fixture members: destroyed first, but only
    // after the destructor above has closed the window.
    dvr::test::TempDir folder;
    dvr::test::AlsaTestFiles files;
    std::unique_ptr<dvr::test::PlaybackPipe> playback;
    std::unique_ptr<dvr::test::CapturePipe> capture;
};

QRgb pixelLeftOf(const QImage& shot, const QWidget* pane)
{
    const QRect r = pane->geometry();
    return shot.pixel(r.left() - 1, r.center().y()) & 0xFFFFFF;
}

TEST_F(ViewerAudio, APaneClickFramesItAndPlaysItsChannelWithOneReceiver)
{
    ASSERT_TRUE(dvr::test::haveTool("sox"));
    startPlayback();
    startFastRecorder(4);
    makeAudioWindow();

    // Not connected: a click changes nothing and starts nothing.
    clickPane(2);
    EXPECT_FALSE(window->Audio()->ReceiverRunning());
    connectWith(0);
    ASSERT_TRUE(
        processEventsUntil([&] { return recorder->audio().audioClient().has_value(); }, kLimit));

    // Beyond the recorder's 4 channels: nothing is sent.
    size_t mark = recorder->receivedCount();
    clickPane(4);
    clickPane(15);
    dvr::test::processEventsFor(100ms);
    EXPECT_TRUE(codesAmong(mark, {sim::CMD_AUDIO_ON, sim::CMD_AUDIO_OFF}).empty());
    EXPECT_FALSE(window->Audio()->ReceiverRunning());

    clickPane(2);
    const auto on = recorder->waitForCommand(sim::CMD_AUDIO_ON, kLimit, mark);
    ASSERT_TRUE(on);
    EXPECT_EQ(on->body, (sim::Bytes{2, 0, 0, 0}));
    EXPECT_EQ(codesAmong(mark, {sim::CMD_AUDIO_ON, sim::CMD_AUDIO_OFF}),
              (std::vector<uint32_t>{sim::CMD_AUDIO_OFF, sim::CMD_AUDIO_ON}));

    // The clicked pane's frame is green, the others' blue.
    ASSERT_TRUE(processEventsUntil([&] {
        const QImage shot = window->grab().toImage().convertToFormat(QImage::Format_RGB32);
        return pixelLeftOf(shot, window->VideoWindow(2)) == 0x00FF00u;
    })) << "the selected pane has no green frame";
    const QImage shot = window->grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(pixelLeftOf(shot, window->VideoWindow(0)), 0x057AEBu);

    // What plays is channel 3's sound, whole blocks in order.
    const size_t wanted = 6;
    ASSERT_TRUE(recorder->audio().waitForSentAudio(wanted + 2, kLimit));
    const std::vector<uint8_t> reference = referenceBytes();
    ASSERT_TRUE(playback->waitFor(
        [&](const std::vector<uint8_t>& played) {
            return dvr::test::matchPlayedBlocks(played, reference, LiveAudio::kBlockBytes,
                                                LiveAudio::kSilenceBytes)
                       .blocks >= wanted;
        },
        kLimit))
        << playedBlocks().error;
    for (const sim::SentAudio& sent : recorder->audio().sentAudio())
        EXPECT_EQ(sent.channelIndex, 2);
    // The blocks waited for played whole and in order from the first one. (What
    // plays after them is the integration tests' business: a starved machine
    // may lose a block there, which the live sound tolerates.)
    const dvr::test::PlayedBlocks matched = playedBlocks();
    EXPECT_GE(matched.blocks, wanted) << matched.error;

    // Clicks on other panes keep one receive thread; the last one's channel is sent.
    mark = recorder->receivedCount();
    for (int click = 0; click < 12; ++click) {
        clickPane(click % 4);
        EXPECT_LE(dvr::test::threadsNamed("audio-recv"), 1u) << click;
    }
    ASSERT_TRUE(recorder->waitForCommandCount(sim::CMD_AUDIO_ON, 12, kLimit, mark));
    EXPECT_TRUE(processEventsUntil([&] { return recorder->audio().audioChannel() == 3; }, kLimit))
        << recorder->audio().audioChannel();
    EXPECT_EQ(dvr::test::threadsNamed("audio-recv"), 1u);

    // A layout button sends CMD_AUDIO_OFF and leaves the receiver running.
    mark = recorder->receivedCount();
    QTest::mouseClick(window->Button(control::kOneChannel), Qt::LeftButton);
    ASSERT_TRUE(recorder->waitForCommand(sim::CMD_AUDIO_OFF, kLimit, mark));
    EXPECT_TRUE(window->Audio()->ReceiverRunning());
    EXPECT_TRUE(window->Audio()->AudioActive());

    // DISCON: the threads end, playback stops.
    QTest::mouseClick(window->Button(control::kDisconnect), Qt::LeftButton);
    EXPECT_FALSE(window->Audio()->ReceiverRunning());
    EXPECT_FALSE(window->Audio()->PlaybackStarted());
    EXPECT_TRUE(processEventsUntil(noSoundThreads, kLimit)) << soundThreadCounts();
}

TEST_F(ViewerAudio, TheTalkBoxSendsTheMicrophoneToTheRecorder)
{
    ASSERT_TRUE(dvr::test::haveTool("sox"));
    // Level changes as a voice at a microphone has them; long enough for
    // every buffer captured until the check.
    std::vector<int16_t> voice;
    for (const double level : {4000.0, 9000.0, 6000.0, 8000.0}) {
        const auto part =
            dvr::test::speechLike(70 + static_cast<uint32_t>(level / 1000), level, 16);
        voice.insert(voice.end(), part.begin(), part.end());
    }
    startMicrophone(voice);
    startPlayback();
    startFastRecorder(4);
    makeAudioWindow();

    // Not connected: the box does not stay ticked.
    clickBox(control::kTalkBox);
    EXPECT_FALSE(boxTicked(control::kTalkBox));
    EXPECT_FALSE(window->Audio()->TalkOn());

    connectWith(0);
    ASSERT_TRUE(processEventsUntil([&] { return window->Audio()->CaptureStarted(); }, kLimit));
    // Captured sound is dropped while talk is off.
    const size_t chunks = capture->chunksWritten();
    ASSERT_TRUE(processEventsUntil([&] { return capture->chunksWritten() >= chunks + 3; }, kLimit));
    EXPECT_EQ(recorder->audio().talkCount(), 0u);

    size_t mark = recorder->receivedCount();
    clickBox(control::kTalkBox);
    EXPECT_TRUE(boxTicked(control::kTalkBox));
    ASSERT_TRUE(recorder->waitForCommand(sim::CMD_TALK_ON, kLimit, mark));
    const size_t wanted = 8;
    ASSERT_TRUE(recorder->audio().waitForTalk(wanted, kLimit));
    std::vector<sim::ReceivedTalk> talk = recorder->audio().talkReceived();
    talk.resize(wanted);

    // The window with talk on, listening to channel 2.
    clickPane(1);
    ASSERT_TRUE(recorder->waitForCommand(sim::CMD_AUDIO_ON, kLimit, mark));
    dvr::test::processEventsFor(100ms);
    const auto file = dvr::test::outputDir() / "viewer-talk-on.png";
    EXPECT_TRUE(window->grab().save(QString::fromStdString(file.string())));

    // The talk datagrams decode to the microphone's sound, from a capture
    // buffer on (those before talk went on were dropped).
    std::vector<uint8_t> codes;
    for (const sim::ReceivedTalk& datagram : talk) {
        EXPECT_EQ(datagram.bytes.size(), 768u);
        codes.insert(codes.end(), datagram.bytes.begin(), datagram.bytes.end());
    }
    const std::vector<int16_t> decoded = dvr::test::soxDecodeG723(folder.path(), codes);
    ASSERT_EQ(decoded.size(), talk.size() * LiveAudio::kCaptureSamples);
    double best = -1e9;
    for (size_t k = 1; (k + talk.size()) * LiveAudio::kCaptureSamples <= voice.size(); ++k) {
        const auto from =
            voice.begin() + static_cast<std::ptrdiff_t>(k * LiveAudio::kCaptureSamples);
        best = std::max(
            best, dvr::test::snrDb(std::vector<int16_t>(
                                       from, from + static_cast<std::ptrdiff_t>(decoded.size())),
                                   decoded));
    }
    EXPECT_GT(best, 12.0);

    // Unticked: CMD_TALK_OFF, and the microphone is dropped again.
    mark = recorder->receivedCount();
    clickBox(control::kTalkBox);
    EXPECT_FALSE(boxTicked(control::kTalkBox));
    ASSERT_TRUE(recorder->waitForCommand(sim::CMD_TALK_OFF, kLimit, mark));
    const size_t atOff = recorder->audio().talkCount();
    const size_t later = capture->chunksWritten();
    ASSERT_TRUE(processEventsUntil([&] { return capture->chunksWritten() >= later + 4; }, kLimit));
    EXPECT_LE(recorder->audio().talkCount(), atOff + 1);
}

TEST_F(ViewerAudio, DisconnectWhileTalkingSendsAudioOffThenTalkOffAndEndsEveryThread)
{
    startMicrophone(dvr::test::speechLike(11, 6000, 30));
    startPlayback();
    startFastRecorder(4);
    makeAudioWindow(nullptr, true);
    connectWith(0);
    clickPane(0);
    clickBox(control::kTalkBox);
    ASSERT_TRUE(recorder->audio().waitForTalk(3, kLimit));
    ASSERT_TRUE(processEventsUntil([&] { return window->Audio()->PlaybackStarted(); }, kLimit));
    for (const char* name : kSoundThreads)
        EXPECT_TRUE(processEventsUntil([&] { return dvr::test::threadsNamed(name) == 1; }, kLimit))
            << name;

    const size_t mark = recorder->receivedCount();
    const auto clicked = std::chrono::steady_clock::now();
    QTest::mouseClick(window->Button(control::kDisconnect), Qt::LeftButton);
    // DISCON waits 400 ms after CMD_AUDIO_OFF and 200 ms after CMD_TALK_OFF.
    EXPECT_GE(std::chrono::steady_clock::now() - clicked, 600ms);
    ASSERT_TRUE(recorder->waitForCommand(sim::CMD_TALK_OFF, kLimit, mark));
    EXPECT_EQ(codesAmong(mark, kAudioCodes), kDisconnectAudioCodes);
    const auto audioOff = lastBefore(mark, sim::CMD_AUDIO_OFF, sim::CMD_TALK_OFF);
    const auto talkOff = recorder->waitForCommand(sim::CMD_TALK_OFF, kLimit, mark);
    ASSERT_TRUE(audioOff && talkOff);
    // The recorder's clock of arrival: a margin for a busy machine.
    EXPECT_GE(talkOff->time - audioOff->time, 300ms);
    EXPECT_FALSE(boxTicked(control::kTalkBox));
    EXPECT_FALSE(window->Audio()->TalkOn());
    EXPECT_TRUE(processEventsUntil(noSoundThreads, kLimit)) << soundThreadCounts();

    // In the 2 s before the clean-up the window still counts as connected,
    // but the sockets are gone: a pane click or the talk box starts nothing.
    ASSERT_TRUE(window->Connection()->state().connected());
    const size_t closing = recorder->receivedCount();
    clickPane(1);
    clickBox(control::kTalkBox);
    EXPECT_FALSE(boxTicked(control::kTalkBox));
    EXPECT_FALSE(window->Audio()->ReceiverRunning());
    dvr::test::processEventsFor(200ms);
    EXPECT_TRUE(noSoundThreads()) << soundThreadCounts();
    EXPECT_EQ(recorder->receivedCount(), closing);
    ASSERT_TRUE(processEventsUntil([&] { return idle(); }, kLimit));

    // A new connection talks only once the box is ticked again.
    connectWith(0);
    EXPECT_FALSE(boxTicked(control::kTalkBox));
    const size_t talked = recorder->audio().talkCount();
    const size_t chunks = capture->chunksWritten();
    ASSERT_TRUE(processEventsUntil([&] { return capture->chunksWritten() >= chunks + 4; }, kLimit));
    EXPECT_EQ(recorder->audio().talkCount(), talked);
}

TEST_F(ViewerAudio, PowerWhileListeningAndTalkingLeavesNoSoundThread)
{
    startMicrophone(dvr::test::speechLike(12, 6000, 30));
    startPlayback();
    startFastRecorder(4);
    makeAudioWindow();
    connectWith(0);
    clickPane(3);
    clickBox(control::kTalkBox);
    ASSERT_TRUE(recorder->audio().waitForTalk(2, kLimit));
    ASSERT_TRUE(processEventsUntil([&] { return window->Audio()->PlaybackStarted(); }, kLimit));

    const size_t mark = recorder->receivedCount();
    QTest::mouseClick(window->Button(control::kPower), Qt::LeftButton);
    ASSERT_TRUE(recorder->waitForCommand(sim::CMD_TALK_OFF, kLimit, mark));
    EXPECT_EQ(codesAmong(mark, kAudioCodes), kDisconnectAudioCodes);
    // Timer 961 ends the window 2 s later; every sound thread has gone.
    ASSERT_TRUE(processEventsUntil([&] { return window->Audio() == nullptr; }, kLimit));
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(noSoundThreads()) << soundThreadCounts();
}

// The mute box and the volume slider on the speaker's mixer, and on a machine
// without one (volume -1, which is never set as a volume).
TEST_F(ViewerAudio, MuteAndTheVolumeSliderSetTheSpeakerVolume)
{
    TestMixer mixer(40000);
    makeAudioWindow(&mixer);
    dvr::ui::BitmapSlider* slider = window->VolumeSlider();
    EXPECT_EQ(slider->GetPos(), 40000);
    EXPECT_TRUE(mixer.sets().empty());

    // Dragging only redraws; the release sets the volume where the thumb is.
    const int y = slider->height() / 2;
    const int x = slider->width() / 4;
    QTest::mousePress(slider, Qt::LeftButton, Qt::NoModifier, QPoint(slider->width() / 2, y));
    QTest::mouseMove(slider, QPoint(x, y));
    EXPECT_TRUE(mixer.sets().empty());
    QTest::mouseRelease(slider, Qt::LeftButton, Qt::NoModifier, QPoint(x, y));
    const int dragged = slider->GetPos();
    EXPECT_LT(dragged, 40000);
    EXPECT_EQ(mixer.sets(), (std::vector<uint32_t>{static_cast<uint32_t>(dragged)}));
    // Another control's slider message is not the volume's.
    window->OnSliderMoved(control::kVolumeSlider + 1, 123);
    EXPECT_EQ(mixer.sets().size(), 1u);

    // Mute: 0, slider at 0 and disabled. The volume changed elsewhere
    // meanwhile; unmuting gives back exactly the saved one.
    clickBox(control::kMuteBox);
    EXPECT_TRUE(boxTicked(control::kMuteBox));
    EXPECT_EQ(mixer.sets().back(), 0u);
    EXPECT_EQ(slider->GetPos(), 0);
    EXPECT_FALSE(slider->isEnabled());
    mixer.change(777);
    clickBox(control::kMuteBox);
    EXPECT_FALSE(boxTicked(control::kMuteBox));
    EXPECT_EQ(mixer.sets().back(), static_cast<uint32_t>(dragged));
    EXPECT_EQ(slider->GetPos(), dragged);
    EXPECT_TRUE(slider->isEnabled());

    // POWER while muted (not connected) gives the volume back and closes.
    clickBox(control::kMuteBox);
    const size_t before = mixer.sets().size();
    QTest::mouseClick(window->Button(control::kPower), Qt::LeftButton);
    EXPECT_FALSE(window->isVisible());
    ASSERT_EQ(mixer.sets().size(), before + 1);
    EXPECT_EQ(mixer.sets().back(), static_cast<uint32_t>(dragged));
    EXPECT_FALSE(boxTicked(control::kMuteBox));
    EXPECT_EQ(slider->GetPos(), dragged);

    // Without a mixer: the slider shows its minimum; muting sets 0 (which
    // fails silently there), unmuting and POWER never set the -1.
    TestMixer none(-1);
    makeAudioWindow(&none);
    EXPECT_EQ(window->VolumeSlider()->GetPos(), 0);
    clickBox(control::kMuteBox);
    clickBox(control::kMuteBox);
    clickBox(control::kMuteBox);
    QTest::mouseClick(window->Button(control::kPower), Qt::LeftButton);
    EXPECT_EQ(none.sets(), (std::vector<uint32_t>{0u, 0u}));
    window.reset();
}

} // namespace
