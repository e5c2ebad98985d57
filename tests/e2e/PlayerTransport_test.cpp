// The player's transport driven through its buttons on fixture recordings:
// PLAY, PAUSE, the steps, the fast speeds with the speed box, the hidden
// "+" and "-", STOP, the time bar that follows and seeks a single file and is
// disabled after FOLDER, the sound of a ".g723" file beside a recording (sox's
// decoding of its records, played through a pipe at real pace), and the
// volume bar and mute box on a mixer of the test's own.
//
// The single file's frames are key frames of one flat colour each, frame i in
// channelColour(i % 16), so the pane tells which frame it shows.

#include "tests/e2e/PlayerTestEnvironment.h"

#include "media/CG723Coder.h"
#include "media/SpeakerMixer.h"
#include "media/widgets/CChildWindow.h"
#include "platform/ui/BitmapSlider.h"
#include "platform/ui/CSkinButton.h"
#include "platform/ui/SkinCheckBox.h"
#include "platform/ui/SkinnedWindow.h"
#include "player/core/AudioRecord.h"
#include "player/core/PlayerAudio.h"
#include "player/core/PlayerWindowIds.h"
#include "resources/SkinLayout.h"
#include "tests/fixtures/AlsaPipes.h"
#include "tests/fixtures/AudioRecordFixtures.h"
#include "tests/fixtures/G723Tools.h"
#include "tests/fixtures/H264Writer.h"
#include "tests/fixtures/PlayedSound.h"
#include "tests/fixtures/RecordingFileFixtures.h"
#include "tests/fixtures/SoundSignals.h"
#include "tests/fixtures/YuvPicture.h"

#include <gtest/gtest.h>

#include <QTest>

#include <atomic>

namespace {

using dvr::player::ChannelState;
using dvr::test::PlayerTestEnvironment;
using dvr::test::processEventsUntil;
namespace control = dvr::player::control;
namespace fs = std::filesystem;

constexpr int kWidth = 176;
constexpr int kHeight = 144;
constexpr uint32_t kStart = 1767225600;

// Every frame a key frame of its own flat colour.
std::vector<dvr::test::FixtureBlock> colourPerFrameBlocks(int frames)
{
    dvr::test::ChannelStreamSpec spec;
    spec.width = kWidth;
    spec.height = kHeight;
    spec.frameCount = frames;
    spec.keyInterval = 1;
    spec.framesPerBlock = 25;
    spec.startSeconds = kStart;
    std::vector<dvr::test::FixtureBlock> blocks = dvr::test::makeChannelBlocks(spec);
    dvr::test::H264Writer writer(kWidth, kHeight);
    int i = 0;
    for (dvr::test::FixtureBlock& block : blocks)
        for (dvr::test::FixtureFrame& frame : block)
            frame.payload = writer.keyFrame(
                dvr::test::YuvPicture::filled(kWidth, kHeight, dvr::test::channelColour(i++ % 16)));
    return blocks;
}

int colourDistance(QRgb a, QRgb b)
{
    return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                     std::abs(qBlue(a) - qBlue(b))});
}

// The pane of channel 1 shows frame `frame` of a colourPerFrameBlocks file:
// points spread below the caption all have that frame's colour.
bool paneShowsFrame(CRV_Pylo_FilePlayerDlg& window, int64_t frame)
{
    const QImage pane = window.ChannelWindow(1)->GrabPresented();
    const QRgb expected = dvr::test::bt601Rgb(dvr::test::channelColour(int(frame % 16)));
    const int w = pane.width();
    const int h = pane.height();
    for (const QPoint p : {QPoint(w / 4, h / 2), QPoint(w / 2, 3 * h / 4), QPoint(3 * w / 4, h / 2),
                           QPoint(w - 3, h - 3)}) {
        if (colourDistance(pane.pixel(p), expected) > 3)
            return false;
    }
    return true;
}

// Which of the 16 colours the pane shows, -1 for none.
int shownColour(CRV_Pylo_FilePlayerDlg& window)
{
    for (int c = 0; c < 16; ++c)
        if (paneShowsFrame(window, c))
            return c;
    return -1;
}

void click(CRV_Pylo_FilePlayerDlg& window, int controlId)
{
    window.Button(controlId)->click();
}

bool allChannels(CRV_Pylo_FilePlayerDlg& window, ChannelState state, int speed)
{
    for (int ch = 1; ch <= dvr::player::CHANNEL_COUNT; ++ch)
        if (window.Engine().State(ch) != state || window.Engine().Speed(ch) != speed)
            return false;
    return true;
}

bool allSpeeds(CRV_Pylo_FilePlayerDlg& window, int speed)
{
    for (int ch = 1; ch <= dvr::player::CHANNEL_COUNT; ++ch)
        if (window.Engine().Speed(ch) != speed)
            return false;
    return true;
}

// A press and release of the time bar's thumb at `position` (the thumb's
// middle put there); returns the position the bar took.
int dragTimeBar(dvr::ui::BitmapSlider* bar, int position)
{
    const QPoint at(bar->XFromPos(position) + 4, bar->height() / 2);
    QTest::mousePress(bar, Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseRelease(bar, Qt::LeftButton, Qt::NoModifier, at);
    return bar->GetPos();
}

// The window after FILE on `file`, once timer 967's STOP has shown frame 0.
std::unique_ptr<CRV_Pylo_FilePlayerDlg> openFile(PlayerTestEnvironment& env, const fs::path& file,
                                                 dvr::SpeakerMixer* mixer = nullptr)
{
    auto window = env.makeWindow(mixer);
    window->show();
    env.pickPath(file);
    click(*window, control::kFile);
    const bool ready = processEventsUntil(
        [&] {
            return !window->Timers().IsActive(dvr::player::kFileIndexTimerId) &&
                   !window->Timers().IsActive(dvr::player::kStopTimerId) &&
                   window->Engine().HasMedia(1) && window->Engine().State(1) == ChannelState::Pause;
        },
        std::chrono::seconds(30));
    EXPECT_TRUE(ready);
    return window;
}

TEST(PlayerTransport, NothingOpenedOnlyTheHiddenSpeedButtonsChangeTheSpeeds)
{
    PlayerTestEnvironment env;
    auto window = env.makeWindow();
    window->show();
    for (const int id : {control::kSpeedUp, control::kSpeedDown}) {
        ASSERT_NE(window->Button(id), nullptr);
        EXPECT_FALSE(window->Button(id)->isVisible());
    }
    for (const int id : {control::kPlay, control::kPause, control::kStop, control::kStepForward,
                         control::kStepBackward, control::kFastForward, control::kFastBackward}) {
        click(*window, id);
        EXPECT_TRUE(allChannels(*window, ChannelState::Pause, 1)) << id;
        EXPECT_EQ(window->SpeedText(), QStringLiteral("1")) << id;
    }
    click(*window, control::kSpeedUp);
    EXPECT_EQ(window->SpeedText(), QStringLiteral("2"));
    EXPECT_TRUE(allChannels(*window, ChannelState::Pause, 2));
    click(*window, control::kSpeedDown);
    click(*window, control::kSpeedDown);
    EXPECT_EQ(window->SpeedText(), QStringLiteral("0"));
    EXPECT_TRUE(allChannels(*window, ChannelState::Pause, 0));
    EXPECT_FALSE(window->Audio().Running());
}

TEST(PlayerTransport, ButtonsPauseStepSpeedUpAndDownAndSeekASingleFile)
{
    PlayerTestEnvironment env;
    dvr::test::TempDir dir;
    const fs::path file = dir / "01.H264";
    dvr::test::makeLiveRecording(colourPerFrameBlocks(1000), file);
    auto window = openFile(env, file);
    dvr::ui::BitmapSlider* bar = window->TimeBar();
    ASSERT_TRUE(bar->isEnabled());
    ASSERT_EQ(bar->GetRangeMax(), 999);
    EXPECT_TRUE(processEventsUntil([&] { return paneShowsFrame(*window, 0); }));

    // PLAY: the pictures move and the time bar follows channel 1.
    click(*window, control::kPlay);
    EXPECT_TRUE(allChannels(*window, ChannelState::Play, 1));
    EXPECT_EQ(window->SpeedText(), QStringLiteral("1"));
    ASSERT_TRUE(processEventsUntil([&] { return bar->GetPos() >= 5; }));

    // The thumb taken to the middle: playback continues from there.
    const int target = dragTimeBar(bar, 500);
    ASSERT_GE(target, 450);
    ASSERT_LE(target, 550);
    ASSERT_TRUE(processEventsUntil([&] {
        const int64_t last = window->Engine().LastFramePosition(1);
        return last >= target && last < target + 200 && bar->GetPos() > target;
    })) << window->Engine().LastFramePosition(1);

    // PAUSE: every channel holds its frame; the pane shows the one last shown.
    // A pass under way when PAUSE came still shows its frame; then nothing moves.
    click(*window, control::kPause);
    EXPECT_TRUE(allChannels(*window, ChannelState::Pause, 1));
    int64_t shown = -1;
    ASSERT_TRUE(processEventsUntil([&] {
        shown = window->Engine().LastFramePosition(1);
        dvr::test::processEventsFor(std::chrono::milliseconds(200));
        return window->Engine().LastFramePosition(1) == shown && paneShowsFrame(*window, shown);
    })) << shown
        << " shows colour " << shownColour(*window);

    // >: the next frame once, then pause.
    click(*window, control::kStepForward);
    ASSERT_TRUE(processEventsUntil([&] {
        return window->Engine().LastFramePosition(1) == shown + 1 &&
               window->Engine().State(1) == ChannelState::Pause &&
               paneShowsFrame(*window, shown + 1);
    })) << window->Engine().LastFramePosition(1)
        << " shows colour " << shownColour(*window);
    // <: the frame two before the one last shown.
    click(*window, control::kStepBackward);
    ASSERT_TRUE(processEventsUntil([&] {
        return window->Engine().LastFramePosition(1) == shown - 1 &&
               window->Engine().State(1) == ChannelState::Pause &&
               paneShowsFrame(*window, shown - 1);
    })) << window->Engine().LastFramePosition(1)
        << " shows colour " << shownColour(*window);
    // > while playing changes nothing for the channels that play.
    click(*window, control::kPlay);
    click(*window, control::kStepForward);
    EXPECT_TRUE(allChannels(*window, ChannelState::Play, 1));

    // >> seven times: 2 .. 8, playing after every press; an eighth keeps 8.
    for (int speed = 2; speed <= 8; ++speed) {
        click(*window, control::kFastForward);
        EXPECT_EQ(window->SpeedText(), QString::number(speed));
        EXPECT_TRUE(allChannels(*window, ChannelState::Play, speed)) << speed;
    }
    click(*window, control::kFastForward);
    EXPECT_EQ(window->SpeedText(), QStringLiteral("8"));
    EXPECT_TRUE(allChannels(*window, ChannelState::Play, 8));
    // The hidden "+" goes beyond the limit, "-" comes back.
    click(*window, control::kSpeedUp);
    EXPECT_EQ(window->SpeedText(), QStringLiteral("9"));
    EXPECT_TRUE(allSpeeds(*window, 9));
    click(*window, control::kSpeedDown);
    EXPECT_EQ(window->SpeedText(), QStringLiteral("8"));
    // At a fast speed the time bar still follows channel 1.
    const int before = bar->GetPos();
    EXPECT_TRUE(processEventsUntil([&] { return bar->GetPos() >= before + 16; }));

    // STOP during fast forward: speed 1 everywhere, frame 0, time bar at 0.
    click(*window, control::kStop);
    EXPECT_EQ(window->SpeedText(), QStringLiteral("1"));
    EXPECT_TRUE(allSpeeds(*window, 1));
    EXPECT_EQ(bar->GetPos(), 0);
    ASSERT_TRUE(processEventsUntil([&] {
        return window->Engine().State(1) == ChannelState::Pause &&
               window->Engine().LastFramePosition(1) == 0 && paneShowsFrame(*window, 0) &&
               bar->GetPos() <= 1; // the next frame to read
    })) << bar->GetPos();

    // Into the middle again, then << : 0 pauses every channel ...
    click(*window, control::kPlay);
    dragTimeBar(bar, 700);
    ASSERT_TRUE(processEventsUntil([&] { return window->Engine().LastFramePosition(1) >= 600; }));
    click(*window, control::kFastBackward);
    EXPECT_EQ(window->SpeedText(), QStringLiteral("0"));
    EXPECT_TRUE(allChannels(*window, ChannelState::Pause, 0));
    // ... -1 .. -8 play backward; a ninth press keeps -8.
    for (int speed = -1; speed >= -8; --speed) {
        click(*window, control::kFastBackward);
        EXPECT_EQ(window->SpeedText(), QString::number(speed));
        EXPECT_TRUE(allChannels(*window, ChannelState::Play, speed)) << speed;
    }
    click(*window, control::kFastBackward);
    EXPECT_EQ(window->SpeedText(), QStringLiteral("-8"));
    const int64_t backFrom = window->Engine().LastFramePosition(1);
    EXPECT_TRUE(
        processEventsUntil([&] { return window->Engine().LastFramePosition(1) <= backFrom - 24; }));
    EXPECT_TRUE(processEventsUntil([&] { return bar->GetPos() < backFrom - 16; }));
    // >> counts back up through 0 (paused) to 1 (playing).
    for (int speed = -7; speed <= 1; ++speed) {
        click(*window, control::kFastForward);
        EXPECT_EQ(window->SpeedText(), QString::number(speed));
        EXPECT_TRUE(
            allChannels(*window, speed == 0 ? ChannelState::Pause : ChannelState::Play, speed))
            << speed;
    }
    const int64_t forwardFrom = window->Engine().LastFramePosition(1);
    EXPECT_TRUE(processEventsUntil(
        [&] { return window->Engine().LastFramePosition(1) >= forwardFrom + 5; }));
    click(*window, control::kStop);
}

TEST(PlayerTransport, EndOfASingleFileStopsThePlayer)
{
    PlayerTestEnvironment env;
    dvr::test::TempDir dir;
    const fs::path file = dir / "01.H264";
    dvr::test::makeLiveRecording(colourPerFrameBlocks(60), file);
    auto window = openFile(env, file);
    click(*window, control::kPlay);
    click(*window, control::kFastForward);
    click(*window, control::kFastForward);
    EXPECT_EQ(window->SpeedText(), QStringLiteral("3"));
    // The decode thread reaches the end: the window runs STOP.
    ASSERT_TRUE(processEventsUntil([&] {
        return window->SpeedText() == QStringLiteral("1") &&
               window->Engine().State(1) == ChannelState::Pause &&
               window->Engine().LastFramePosition(1) == 0 && paneShowsFrame(*window, 0) &&
               window->TimeBar()->GetPos() <= 1;
    })) << window->SpeedText().toStdString()
        << ", bar " << window->TimeBar()->GetPos();
    EXPECT_TRUE(allSpeeds(*window, 1));
}

TEST(PlayerTransport, AfterFolderTheTimeBarIsDisabledAndLeftAlone)
{
    PlayerTestEnvironment env;
    dvr::test::TempDir folder;
    dvr::test::ChannelStreamSpec spec;
    spec.width = 64;
    spec.height = 48;
    spec.frameCount = 400;
    dvr::test::writeRecordingFolder(folder.path(), 2, dvr::test::RecordingKind::Live, spec);
    auto window = env.makeWindow();
    window->show();
    env.clickFolder(*window, folder.path());
    ASSERT_TRUE(processEventsUntil([&] {
        return !window->Timers().IsActive(dvr::player::kStopTimerId) &&
               window->Engine().HasMedia(2) && window->Engine().State(1) == ChannelState::Pause;
    }));
    dvr::ui::BitmapSlider* bar = window->TimeBar();
    EXPECT_FALSE(bar->isEnabled());
    EXPECT_EQ(bar->GetRangeMax(), 399);

    click(*window, control::kPlay);
    ASSERT_TRUE(processEventsUntil([&] { return window->Engine().LastFramePosition(1) >= 20; }));
    // The playing channels neither move the bar nor follow a click on it,
    // and a press on it, beside the thumb or on it, does not drag the window.
    auto* skin = window->findChild<dvr::ui::SkinnedWindow*>();
    ASSERT_NE(skin, nullptr);
    int drags = 0;
    QObject::connect(skin, &dvr::ui::SkinnedWindow::dragStarted, [&drags] { ++drags; });
    const QPoint middle(bar->XFromPos(300), bar->height() / 2);
    QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, middle);
    for (const int x : {bar->XFromPos(0) + 4, bar->XFromPos(0) + 12, bar->width() - 2})
        QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, QPoint(x, bar->height() / 2));
    EXPECT_EQ(drags, 0);
    EXPECT_EQ(bar->GetPos(), 0);
    EXPECT_EQ(window->Engine().TimeBarPosition(), 0);
    // It is drawn in grey, the skin around it as it was.
    const QImage shot = window->grab().toImage();
    EXPECT_TRUE(shot.save(
        QString::fromStdString((dvr::test::outputDir() / "player-after-folder.png").string())));
    int coloured = 0;
    for (int x = 0; x < bar->width(); ++x) {
        const QRgb pixel = shot.pixel(bar->geometry().left() + x, bar->geometry().center().y());
        coloured += qRed(pixel) != qGreen(pixel) || qGreen(pixel) != qBlue(pixel);
    }
    EXPECT_EQ(coloured, 0);
    // A press on the skin itself still drags the window.
    QTest::mouseClick(window.get(), Qt::LeftButton, Qt::NoModifier, QPoint(800, 100));
    EXPECT_EQ(drags, 1);
    const int64_t at = window->Engine().LastFramePosition(1);
    ASSERT_TRUE(
        processEventsUntil([&] { return window->Engine().LastFramePosition(1) >= at + 10; }));
    EXPECT_LT(window->Engine().LastFramePosition(1), 250);
    EXPECT_EQ(bar->GetPos(), 0);
    // >> and STOP do not touch it either.
    click(*window, control::kFastForward);
    EXPECT_EQ(window->SpeedText(), QStringLiteral("2"));
    click(*window, control::kStop);
    EXPECT_EQ(window->SpeedText(), QStringLiteral("1"));
    EXPECT_FALSE(bar->isEnabled());
    EXPECT_FALSE(window->Audio().Running());
}

// The speaker of the volume bar and the mute box.
class TestMixer final : public dvr::SpeakerMixer {
public:
    explicit TestMixer(int32_t volume) : m_volume(volume) {}
    int32_t GetVolume() override { return m_volume.load(); }
    void SetVolume(uint32_t volume) override { m_volume = static_cast<int32_t>(volume); }
    int32_t volume() const { return m_volume.load(); }

private:
    std::atomic<int32_t> m_volume;
};

TEST(PlayerTransport, MuteAndTheVolumeBarSetTheSpeakerAndExitGivesItBack)
{
    PlayerTestEnvironment env;
    TestMixer mixer(40000);
    auto window = env.makeWindow(&mixer);
    window->show();
    dvr::ui::BitmapSlider* volume = window->VolumeBar();
    dvr::ui::SkinCheckBox* mute = window->CheckBox(control::kMuteBox);
    EXPECT_EQ(volume->GetPos(), 40000);
    EXPECT_TRUE(volume->isEnabled());

    // The thumbless bar released near its middle: the speaker takes that.
    const QPoint middle(volume->width() / 2, volume->height() / 2);
    QTest::mouseClick(volume, Qt::LeftButton, Qt::NoModifier, middle);
    const int chosen = volume->GetPos();
    EXPECT_GT(chosen, 20000);
    EXPECT_LT(chosen, 45000);
    EXPECT_NE(chosen, 40000);
    EXPECT_EQ(mixer.volume(), chosen);

    // MUTE: volume 0, the bar at 0 and disabled; again: back as it was.
    QTest::mouseClick(mute, Qt::LeftButton, Qt::NoModifier, QPoint(20, 18));
    ASSERT_TRUE(mute->isChecked());
    EXPECT_EQ(mixer.volume(), 0);
    EXPECT_EQ(volume->GetPos(), 0);
    EXPECT_FALSE(volume->isEnabled());
    QTest::mouseClick(mute, Qt::LeftButton, Qt::NoModifier, QPoint(20, 18));
    ASSERT_FALSE(mute->isChecked());
    EXPECT_EQ(mixer.volume(), chosen);
    EXPECT_EQ(volume->GetPos(), chosen);
    EXPECT_TRUE(volume->isEnabled());

    // EXIT while muted gives the speaker its volume back.
    QTest::mouseClick(mute, Qt::LeftButton, Qt::NoModifier, QPoint(20, 18));
    EXPECT_EQ(mixer.volume(), 0);
    click(*window, control::kExit);
    EXPECT_EQ(mixer.volume(), chosen);
    EXPECT_EQ(volume->GetPos(), chosen);
}

TEST(PlayerTransport, SoundBesideARecordingPlaysWithItStopsAndStartsAgain)
{
    ASSERT_TRUE(dvr::test::haveTool("sox"));
    dvr::test::TempDir dir;
    dvr::test::AlsaTestFiles files;
    dvr::test::PlaybackPipe pipe(files, 16000); // real time
    ASSERT_TRUE(pipe.valid());
    PlayerTestEnvironment env;

    // Twelve seconds of pictures at 25 a second and their sound.
    dvr::test::ChannelStreamSpec spec;
    spec.width = 64;
    spec.height = 48;
    spec.frameCount = 300;
    spec.keyInterval = 25;
    spec.startSeconds = kStart;
    dvr::test::makeRecorderBackup(dvr::test::makeChannelBlocks(spec), {}, false, dir / "01.H264");
    const size_t records = 750;
    std::vector<int16_t> speech = dvr::test::speechLike(33, 8000, 40);
    speech.resize(records * dvr::player::AudioRecord::kSamples);
    std::vector<uint8_t> codes(records * dvr::player::AudioRecord::kCodeBytes);
    CG723Coder coder;
    coder.Encode(speech.data(), static_cast<int32_t>(speech.size()), codes.data(),
                 static_cast<int32_t>(codes.size()));
    dvr::test::makeAudioRecords(codes, kStart, dir / "01.g723");
    const std::vector<uint8_t> reference =
        dvr::test::pcm16Bytes(dvr::test::soxDecodeG723(dir.path(), codes));
    constexpr size_t kBlock = dvr::player::PlayerAudio::kBlockBytes;
    constexpr size_t kSilence = dvr::player::PlayerAudio::kSilenceBytes;

    TestMixer mixer(30000);
    auto window = openFile(env, dir / "01.H264", &mixer);
    ASSERT_TRUE(window->AudioFile().has_value());
    ASSERT_EQ(window->AudioFile()->recordCount, records);
    EXPECT_FALSE(window->Audio().Running());

    // PLAY: sox's decoding of the records from the first on, in step with
    // the pictures.
    click(*window, control::kPlay);
    EXPECT_TRUE(window->Audio().Running());
    ASSERT_TRUE(pipe.waitFor(
        [&](const std::vector<uint8_t>& played) {
            return dvr::test::matchPlayedBlocks(played, reference, kBlock, kSilence).blocks >= 100;
        },
        std::chrono::seconds(30)))
        << dvr::test::matchPlayedBlocks(pipe.played(), reference, kBlock, kSilence).error;
    EXPECT_TRUE(processEventsUntil([] { return dvr::test::threadsNamed("player-audio") == 1; }));
    // The pictures are past their first second, and the sound is where they are.
    EXPECT_TRUE(processEventsUntil([&] { return window->Engine().VideoTime() >= kStart + 1; },
                                   std::chrono::seconds(30)));
    const auto current = window->Audio().CurrentRecord();
    ASSERT_TRUE(current);
    const auto video = static_cast<int64_t>(window->Engine().VideoTime());
    EXPECT_LE(std::llabs(static_cast<int64_t>(current->seconds) - video), 2)
        << "sound at " << current->seconds - kStart << " s, video at " << video - kStart << " s";
    EXPECT_TRUE(processEventsUntil([&] { return window->TimeBar()->GetPos() >= 30; }));

    // What a user sees while it plays.
    processEventsUntil([&] { return window->Engine().LastFramePosition(1) >= 60; });
    const QImage shot = window->grab().toImage();
    EXPECT_TRUE(shot.save(QString::fromStdString(
        (dvr::test::outputDir() / "player-file-playing-with-sound.png").string())));

    // MUTE does not stop the sound; the speaker is silenced.
    QTest::mouseClick(window->CheckBox(control::kMuteBox), Qt::LeftButton, Qt::NoModifier,
                      QPoint(20, 18));
    EXPECT_EQ(mixer.volume(), 0);
    EXPECT_TRUE(window->Audio().Running());
    QTest::mouseClick(window->CheckBox(control::kMuteBox), Qt::LeftButton, Qt::NoModifier,
                      QPoint(20, 18));
    EXPECT_EQ(mixer.volume(), 30000);

    // PAUSE silences it; the audio thread waits.
    click(*window, control::kPause);
    EXPECT_TRUE(processEventsUntil(
        [&] { return !window->Audio().OutputStarted() && window->Audio().QueuedBlocks() == 0; }));
    EXPECT_TRUE(window->Audio().Running());

    // STOP ends the audio thread before it returns.
    click(*window, control::kStop);
    EXPECT_FALSE(window->Audio().Running());
    EXPECT_FALSE(window->Audio().OutputStarted());
    EXPECT_EQ(dvr::test::threadsNamed("player-audio"), 0u);
    // The stop pass shows frame 0 and pauses; the user presses PLAY later.
    ASSERT_TRUE(processEventsUntil([&] {
        return window->Engine().State(1) == ChannelState::Pause &&
               window->Engine().LastFramePosition(1) == 0;
    }));

    // PLAY after STOP: a new audio thread reads from the first record again
    // and the sound plays on. (The decoder keeps its state across threads, so
    // its first samples need not equal a fresh decoding: only the first play
    // is compared with sox.)
    const auto before = window->Audio().CurrentRecord();
    ASSERT_TRUE(before);
    ASSERT_GT(before->index, 100u);
    click(*window, control::kPlay);
    EXPECT_TRUE(window->Audio().Running());
    constexpr auto kLimit = std::chrono::seconds(30);
    ASSERT_TRUE(processEventsUntil(
        [&] {
            const auto now = window->Audio().CurrentRecord();
            return now && now->index < 60;
        },
        kLimit))
        << "record " << window->Audio().CurrentRecord()->index << " (" << before->index
        << " before), running " << window->Audio().Running() << ", output "
        << window->Audio().OutputStarted() << ", state " << int(window->Engine().State(1))
        << ", speed " << window->Engine().Speed(1) << ", frame "
        << window->Engine().LastFramePosition(1);
    ASSERT_TRUE(processEventsUntil([&] { return window->Audio().OutputStarted(); }, kLimit));
    const size_t restartMark = pipe.size();
    ASSERT_TRUE(pipe.waitFor(
        [&](const std::vector<uint8_t>& played) {
            return played.size() >= restartMark + 100 * kBlock;
        },
        kLimit));
    EXPECT_GE(window->Audio().CurrentRecord()->index, 100u);
    EXPECT_TRUE(processEventsUntil([] { return dvr::test::threadsNamed("player-audio") == 1; }));
    click(*window, control::kStop);
    EXPECT_EQ(dvr::test::threadsNamed("player-audio"), 0u);

    // STOP and PLAY in turns: one audio thread at a time. (A thread that the
    // audio thread starts bears its name until it names itself.)
    for (int turn = 0; turn < 4; ++turn) {
        click(*window, control::kPlay);
        EXPECT_TRUE(window->Audio().Running());
        EXPECT_TRUE(
            processEventsUntil([] { return dvr::test::threadsNamed("player-audio") == 1; }));
        click(*window, control::kStop);
        EXPECT_EQ(dvr::test::threadsNamed("player-audio"), 0u);
    }
    window.reset();
}

} // namespace
