// FOLDER and FILE driven through the player's main window on fixture
// recordings: the indexing dialog, the indexes appended byte for byte, the
// renames, the messages and status texts, the layout and time bar that
// follow, and what a running scan disables.

#include "tests/e2e/PlayerTestEnvironment.h"

#include "media/CMPEG4FileIdx.h"
#include "platform/ui/BitmapSlider.h"
#include "platform/ui/CSkinButton.h"
#include "platform/ui/SkinCheckBox.h"
#include "player/CIDXDLG.h"
#include "player/core/PlayerTexts.h"
#include "player/core/PlayerWindowIds.h"
#include "tests/fixtures/FileHelpers.h"
#include "tests/fixtures/RecordingFileFixtures.h"

#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace {

using dvr::test::PlayerTestEnvironment;
using dvr::test::processEventsUntil;
namespace control = dvr::player::control;
namespace fs = std::filesystem;

// Drives FOLDER and FILE on recordings written into temporary folders and compares the files
// afterwards with bytes computed separately. A test makes blocks of frames, writes them as a live,
// interrupted or download recording, queues the path for the picker and clicks. FOLDER indexes
// behind a modal dialog and is finished when the click returns, whereas FILE starts a scan that
// goes on under a timer, so events have to be processed until that timer stops. The results are
// then read from the messages, status line, layout, time bar and engine.
std::vector<dvr::test::FixtureBlock> channelBlocks(int channel, int frames = 10)
{
    // The channel counts from 0 here but from 1 in file names and in the engine: channelBlocks(0)
    // goes into 01.H264. The small picture keeps the files short.
    dvr::test::ChannelStreamSpec spec;
    spec.channel = channel;
    spec.width = 64;
    spec.height = 48;
    spec.frameCount = frames;
    return dvr::test::makeChannelBlocks(spec);
}

// The bytes a file must have once its index is appended. In these tests start is 0 for live
// recordings and 1024 for downloads. The data is taken by value, so the caller's original bytes
// stay available for later comparisons.
std::vector<uint8_t> withIndex(std::vector<uint8_t> data,
                               const std::vector<dvr::test::FixtureBlock>& blocks, uint32_t start)
{
    // The index depends on the size of the data without it, so data.size() has to be read before
    // the insert below.
    const auto index =
        dvr::test::appendedFrameIndex(blocks, start, static_cast<uint32_t>(data.size()));
    data.insert(data.end(), index.begin(), index.end());
    return data;
}

// Turns the player's text constants into the list type of messages(), so that number, order and
// wording are compared in one step.
QStringList texts(std::initializer_list<const char*> list)
{
    QStringList out;
    for (const char* text : list)
        out << QString::fromUtf8(text);
    return out;
}

// Each test gets its own environment, folder and visible window. The helpers answer the file
// picker in advance, because the click asks for a path straight away.
class PlayerOpenWindow : public ::testing::Test {
protected:
    PlayerOpenWindow() : m_window(m_env.makeWindow()) { m_window->show(); }

    // Returns after the indexing dialog has closed, so a test may check files and messages at
    // once. Anything that has to happen while the dialog is open must be queued before this call.
    void clickFolder(const fs::path& folder) { m_env.clickFolder(*m_window, folder); }
    // FILE, then the end of its index scan when it starts one.
    void clickFile(const fs::path& file)
    {
        // The path must be set before the click, which asks for it immediately.
        m_env.pickPath(file);
        m_window->Button(control::kFile)->click();
        // Covers both outcomes of FILE: with a stored index no scan starts, the timer is inactive
        // and the wait ends at once; otherwise events are processed until the scan is over.
        EXPECT_TRUE(processEventsUntil(
            [&] { return !m_window->Timers().IsActive(dvr::player::kFileIndexTimerId); }));
    }
    // The window keeps this dialog after it closes, so its texts and progress values can still be
    // read then.
    CIDXDLG& dialog() { return m_window->IndexDialog(); }

    // The order matters: m_window is built from m_env, and members are destroyed in reverse, so
    // the window goes before the folder and the environment it works with.
    PlayerTestEnvironment m_env;
    dvr::test::TempDir m_dir;
    std::unique_ptr<CRV_Pylo_FilePlayerDlg> m_window;
};

TEST_F(PlayerOpenWindow, FolderOfFourChannelsIndexesAndOpensThem)
{
    // The original bytes and their blocks are kept, because both are needed later to work out the
    // expected indexed files.
    std::vector<std::vector<uint8_t>> files;
    std::vector<std::vector<dvr::test::FixtureBlock>> blocks;
    // Each channel gets a different length, 10 to 13 frames, so a mix-up between channels shows in
    // the frame counts.
    for (int c = 0; c < 4; ++c) {
        blocks.push_back(channelBlocks(c, 10 + c));
        files.push_back(dvr::test::makeInterruptedLiveRecording(
            blocks.back(), m_dir / QString::asprintf("%02d.H264", c + 1).toStdString()));
    }
    clickFolder(m_dir.path());

    EXPECT_TRUE(m_env.messages().isEmpty()) << m_env.messages().join('|').toStdString();
    EXPECT_TRUE(m_window->FolderIndexed());
    EXPECT_FALSE(m_window->SingleFile());
    EXPECT_FALSE(m_window->AudioFile().has_value());
    // The dialog showed the last file and the whole count when it closed itself.
    EXPECT_FALSE(dialog().isVisible());
    EXPECT_EQ(dialog().windowTitle(), QStringLiteral("Please Wait Now File Indexing......."));
    EXPECT_EQ(dialog().CounterText()->text(), QStringLiteral("H264 FILE 4 / 4"));
    EXPECT_EQ(dialog().FileNameEdit()->text(), QStringLiteral("04.H264"));
    EXPECT_EQ(dialog().FilesProgress()->maximum(), 4);
    EXPECT_EQ(dialog().FilesProgress()->value(), 4);
    EXPECT_EQ(dialog().FileProgress()->value(), dialog().FileProgress()->maximum());
    // The lower bar counts bytes of the current file; its maximum is the size of 04.H264 before
    // the index was appended.
    EXPECT_EQ(dialog().FileProgress()->maximum(), static_cast<int>(files[3].size()));

    // Every file got its index, byte for byte, and it loads back.
    for (int c = 0; c < 4; ++c) {
        SCOPED_TRACE(c);
        const fs::path path = m_dir / QString::asprintf("%02d.H264", c + 1).toStdString();
        EXPECT_EQ(dvr::test::readFile(path), withIndex(files[c], blocks[c], 0));
        CMPEG4FileIdx index;
        ASSERT_EQ(index.Load(path), dvr::IndexLoadResult::Loaded);
        // For example, 03.H264 has c = 2 and must load 12 frames.
        EXPECT_EQ(index.GetFrameCount(), static_cast<size_t>(10 + c));
    }

    dvr::player::PlaybackEngine& engine = m_window->Engine();
    EXPECT_TRUE(engine.FilesOpened());
    for (int ch = 1; ch <= 16; ++ch)
        EXPECT_EQ(engine.HasMedia(ch), ch <= 4) << ch;
    // Sixteen panes, the last channel opened selected, the time bar over its
    // frames and disabled.
    EXPECT_EQ(m_window->Layout().Layout(), 16);
    // Files are opened in channel order and the selection stays on the last one opened.
    EXPECT_EQ(m_window->Layout().SelectedChannel(), 4);
    EXPECT_EQ(PlayerTestEnvironment::tickedChannelBoxes(*m_window).size(), 16u);
    // The longest channel has 13 frames, numbered 0 to 12, so the range ends at 12.
    EXPECT_EQ(m_window->TimeBar()->GetRangeMax(), 12);
    EXPECT_EQ(m_window->TimeBar()->GetPos(), 0);
    EXPECT_FALSE(m_window->TimeBar()->isEnabled());
    // Timer 967 repaints and stops: every channel paused on its first frame.
    EXPECT_TRUE(m_window->Timers().IsActive(dvr::player::kStopTimerId));
    EXPECT_TRUE(processEventsUntil(
        [&] { return !m_window->Timers().IsActive(dvr::player::kStopTimerId); }));
    // Polled separately, since a stopped timer does not by itself show that the channel has
    // reached its pause.
    EXPECT_TRUE(
        dvr::test::waitFor([&] { return engine.State(1) == dvr::player::ChannelState::Pause; }));
    EXPECT_EQ(engine.LastFramePosition(1), 0);

    // A second FOLDER only loads the indexes.
    clickFolder(m_dir.path());
    EXPECT_TRUE(m_env.messages().isEmpty());
    // The bytes equal those after the first run, so no second index was appended behind the first.
    EXPECT_EQ(dvr::test::readFile(m_dir / "01.H264"), withIndex(files[0], blocks[0], 0));
    EXPECT_EQ(dialog().CounterText()->text(), QStringLiteral("H264 FILE 4 / 4"));
}

// Puts an indexed live recording beside a download without an index. The first must keep its
// bytes, while the second is renamed after its leading number, 02, together with its sound file,
// and then indexed.
TEST_F(PlayerOpenWindow, FolderRenamesADownloadAndItsSoundBesideAnIndexedFile)
{
    const auto liveBlocks = channelBlocks(0);
    const auto live = dvr::test::makeLiveRecording(liveBlocks, m_dir / "01.H264");
    // Two frames more than the live recording, so the time bar's range shows which of the two set
    // it.
    const auto dlBlocks = channelBlocks(1, 12);
    const auto download =
        dvr::test::makeDownloadRecording(dlBlocks, false, m_dir / "02CAMERA_REMOTE_BACKUP");
    dvr::test::writeFile(m_dir / "02CAMERA_REMOTE_BACKUP.g723",
                         std::vector<unsigned char>(64 * 3, 7));
    clickFolder(m_dir.path());

    EXPECT_TRUE(m_env.messages().isEmpty()) << m_env.messages().join('|').toStdString();
    EXPECT_FALSE(fs::exists(m_dir / "02CAMERA_REMOTE_BACKUP"));
    EXPECT_TRUE(fs::exists(m_dir / "02.g723"));
    EXPECT_EQ(dvr::test::readFile(m_dir / "01.H264"), live);
    // The expected index uses 1024 as its start, unlike the live recordings with 0.
    EXPECT_EQ(dvr::test::readFile(m_dir / "02.H264"), withIndex(download, dlBlocks, 1024));
    EXPECT_EQ(dialog().CounterText()->text(), QStringLiteral("H264 FILE 2 / 2"));
    EXPECT_EQ(m_window->Layout().Layout(), 16);
    // The longer channel decides: 12 frames give a last position of 11.
    EXPECT_EQ(m_window->TimeBar()->GetRangeMax(), 11);
    // FOLDER plays no sound.
    EXPECT_FALSE(m_window->AudioFile().has_value());
}

TEST_F(PlayerOpenWindow, FolderMessagesAndItsOneChannelLayout)
{
    // Only a conversion in the folder: nothing to index, "Folder Empty !!!".
    dvr::test::writeText(m_dir / "CH01.AVI", "RIFF");
    clickFolder(m_dir.path());
    EXPECT_EQ(m_env.messages(), texts({dvr::player::FOLDER_EMPTY_TEXT}));
    // An empty folder counts as indexed although nothing was opened; an aborted run does not.
    // FolderIndexed() alone therefore does not tell whether there is anything to play.
    EXPECT_TRUE(m_window->FolderIndexed());
    EXPECT_EQ(dialog().CounterText()->text(), QString());
    EXPECT_FALSE(m_window->Engine().FilesOpened());
    EXPECT_FALSE(m_window->Timers().IsActive(dvr::player::kStopTimerId));

    // A file that is no recording between two channels: the report names it,
    // and the channels beside it open, in the sixteen-channel view.
    dvr::test::TempDir mixed;
    dvr::test::makeInterruptedLiveRecording(channelBlocks(0), mixed / "01.H264");
    dvr::test::writeText(mixed / "02.H264", "garbage that is not a recording");
    dvr::test::makeInterruptedLiveRecording(channelBlocks(2), mixed / "03.H264");
    // Messages accumulate in the environment, so they are cleared before each step that compares
    // the whole list.
    m_env.clearMessages();
    clickFolder(mixed.path());
    EXPECT_EQ(m_env.messages(),
              (QStringList{QString::fromStdString((mixed / "02.H264").string() +
                                                  " not indexed: not a recording")}));
    EXPECT_TRUE(m_window->Engine().HasMedia(1));
    EXPECT_FALSE(m_window->Engine().HasMedia(2));
    EXPECT_TRUE(m_window->Engine().HasMedia(3));
    // Two channels opened, so the view stays at sixteen; the single-channel view further down
    // needs exactly one.
    EXPECT_EQ(m_window->Layout().Layout(), 16);
    EXPECT_EQ(m_window->Layout().SelectedChannel(), 3);
    // The refused file keeps its content: nothing is appended to it and it is not renamed.
    EXPECT_EQ(dvr::test::readText(mixed / "02.H264"), "garbage that is not a recording");

    // Only channel 5: the one-channel view of channel 5.
    dvr::test::TempDir five;
    dvr::test::makeLiveRecording(channelBlocks(4), five / "05.H264");
    m_env.clearMessages();
    clickFolder(five.path());
    EXPECT_TRUE(m_env.messages().isEmpty());
    EXPECT_EQ(m_window->Layout().Layout(), 1);
    EXPECT_EQ(m_window->Layout().SelectedChannel(), 5);
    EXPECT_EQ(PlayerTestEnvironment::tickedChannelBoxes(*m_window), std::vector<int>{5});
    // Channels 1 and 3 were open from the folder before, so this also checks that opening a folder
    // drops the earlier channels.
    for (int ch = 1; ch <= 16; ++ch)
        EXPECT_EQ(m_window->Engine().HasMedia(ch), ch == 5) << ch;

    // A folder on a drive that is no fixed disk.
    m_env.fixedDisk(false);
    m_env.clearMessages();
    clickFolder(m_dir.path());
    EXPECT_EQ(m_env.messages(), texts({dvr::player::NON_HARD_DISK_TEXT}));
    // Restored so that the missing message in the next step comes from the cancelled picker and
    // not from the disk setting.
    m_env.fixedDisk(true);

    // The picker cancelled: nothing at all.
    m_env.clearMessages();
    m_env.cancelPick();
    m_window->Button(control::kFolder)->click();
    EXPECT_TRUE(m_env.messages().isEmpty());
}

TEST_F(PlayerOpenWindow, CloseAbortsTheIndexingAndNothingOpens)
{
    const auto bytes = dvr::test::makeInterruptedLiveRecording(channelBlocks(0), m_dir / "01.H264");
    bool clicked = false;
    // Queued before the click because the dialog blocks inside clickFolder(); the lambda runs in
    // the dialog's own event loop.
    QTimer::singleShot(0, [&] {
        if (!dialog().isVisible())
            return;
        dialog().CloseButton()->click();
        clicked = true;
    });
    clickFolder(m_dir.path());
    // Without this check, a dialog that never appeared would look like a failed abort instead of a
    // click that did not happen.
    ASSERT_TRUE(clicked);
    EXPECT_FALSE(dialog().isVisible());
    EXPECT_TRUE(dialog().AbortRequested());
    EXPECT_FALSE(m_window->FolderIndexed());
    EXPECT_TRUE(m_env.messages().isEmpty());
    EXPECT_FALSE(m_window->Engine().FilesOpened());
    // The recording is byte for byte as written, so the abort left no part of an index behind.
    EXPECT_EQ(dvr::test::readFile(m_dir / "01.H264"), bytes);

    // Escape in the dialog aborts the same way.
    QTimer::singleShot(0, [&] {
        if (dialog().isVisible())
            QTest::keyClick(&dialog(), Qt::Key_Escape);
    });
    clickFolder(m_dir.path());
    EXPECT_FALSE(m_window->FolderIndexed());
    EXPECT_EQ(dvr::test::readFile(m_dir / "01.H264"), bytes);

    // Left alone, the same folder is indexed and opened.
    clickFolder(m_dir.path());
    // The two aborts before must not carry over: the same dialog has to start again with its abort
    // request cleared.
    EXPECT_TRUE(m_window->FolderIndexed());
    EXPECT_TRUE(m_window->Engine().HasMedia(1));
}

// Follows one download through FILE: the rename, the scan with its locked buttons, the appended
// index, the sound beside it, and a second opening that finds everything done.
TEST_F(PlayerOpenWindow, FileRenamesADownloadIndexesItAndOpensItsSound)
{
    const fs::path p = m_dir / "01CAMERA_REMOTE_BACKUP";
    const auto blocks = channelBlocks(0, 11);
    const auto download = dvr::test::makeDownloadRecording(blocks, false, p);
    dvr::test::writeFile(m_dir / "01CAMERA_REMOTE_BACKUP.g723",
                         std::vector<unsigned char>(64 * 5 + 10, 1));

    // Picks and clicks by hand because clickFile() would wait for the scan to end, and the checks
    // below look at the window while it is still busy.
    m_env.pickPath(p);
    m_window->Button(control::kFile)->click();
    // The scan runs on: FILE, FOLDER and LS wait for it.
    const fs::path q = m_dir / "01.H264";
    // Both messages are there before the scan ends, so the rename comes first and the index goes
    // into the file under its new name.
    EXPECT_EQ(m_env.messages(),
              (QStringList{QString::fromLatin1(dvr::player::NOT_EXISTS_INDEX_TEXT),
                           QString::fromStdString(p.string() + "--> " + q.string() + "Changed.")}));
    EXPECT_EQ(m_window->StatusText(), QStringLiteral("Now Indexing.... Please Wait."));
    // No events are processed between the click and this check, so the timer cannot have fired yet
    // and the scan still counts as running.
    EXPECT_TRUE(m_window->Timers().IsActive(dvr::player::kFileIndexTimerId));
    for (const int id : {control::kFile, control::kFolder, control::kConvertAvi})
        EXPECT_FALSE(m_window->Button(id)->isEnabled()) << id;
    // EXIT has to stay available so that a long scan does not hold the user in the program.
    EXPECT_TRUE(m_window->Button(control::kExit)->isEnabled());

    EXPECT_TRUE(processEventsUntil(
        [&] { return !m_window->Timers().IsActive(dvr::player::kFileIndexTimerId); }));
    EXPECT_EQ(m_window->StatusText(), QStringLiteral("Index Process Success."));
    EXPECT_TRUE(m_window->StatusLabel()->isVisible());
    EXPECT_EQ(m_window->StatusLabel()->text(), QStringLiteral("Index Process Success."));
    EXPECT_FALSE(m_window->ProgressBar()->isVisible());
    for (const int id : {control::kFile, control::kFolder, control::kConvertAvi})
        EXPECT_TRUE(m_window->Button(id)->isEnabled()) << id;

    EXPECT_EQ(dvr::test::readFile(q), withIndex(download, blocks, 1024));
    CMPEG4FileIdx index;
    ASSERT_EQ(index.Load(q), dvr::IndexLoadResult::Loaded);
    EXPECT_EQ(index.GetFrameCount(), 11u);
    ASSERT_TRUE(m_window->AudioFile().has_value());
    EXPECT_EQ(m_window->AudioFile()->path, m_dir / "01.g723");
    // The sound file has 64 * 5 + 10 = 330 bytes. That makes five whole records of 64 bytes, and
    // the 10 bytes left over are not counted.
    EXPECT_EQ(m_window->AudioFile()->recordCount, 5u);
    EXPECT_TRUE(m_window->SingleFile());
    EXPECT_EQ(m_window->Layout().Layout(), 1);
    EXPECT_EQ(m_window->Layout().SelectedChannel(), 1);
    EXPECT_EQ(PlayerTestEnvironment::tickedChannelBoxes(*m_window), std::vector<int>{1});
    EXPECT_TRUE(m_window->TimeBar()->isEnabled());
    // Eleven frames are numbered 0 to 10.
    EXPECT_EQ(m_window->TimeBar()->GetRangeMax(), 10);
    EXPECT_TRUE(m_window->Engine().HasMedia(1));

    // The file under its new name loads its index: no message, no rename.
    m_env.clearMessages();
    // The index is now in the file, so the wait in clickFile() ends at once, and the unchanged
    // bytes below show that nothing was appended again.
    clickFile(q);
    EXPECT_TRUE(m_env.messages().isEmpty()) << m_env.messages().join('|').toStdString();
    EXPECT_EQ(dvr::test::readFile(q), withIndex(download, blocks, 1024));
    EXPECT_TRUE(m_window->Engine().HasMedia(1));
    EXPECT_EQ(m_window->AudioFile()->recordCount, 5u);
}

// Goes through FILE's special cases in one window: a sound file picked by itself, a recording that
// already has its index, and one on a drive that may not be written to. It then switches to FOLDER
// to see what FILE had set up being taken back.
TEST_F(PlayerOpenWindow, FileRefusalsAndAFolderAfterIt)
{
    dvr::test::writeFile(m_dir / "01.g723", std::vector<unsigned char>(64, 0));
    clickFile(m_dir / "01.g723");
    EXPECT_EQ(m_env.messages(), texts({dvr::player::CANNOT_OPEN_G723_TEXT}));
    EXPECT_FALSE(m_window->Engine().FilesOpened());

    // A live recording with its index opens at once, without sound.
    const auto live = dvr::test::makeLiveRecording(channelBlocks(3, 7), m_dir / "04.H264");
    m_env.clearMessages();
    clickFile(m_dir / "04.H264");
    EXPECT_TRUE(m_env.messages().isEmpty());
    EXPECT_TRUE(m_window->StatusText().isEmpty());
    // FILE puts its recording on channel 1 whatever the file is called; here it is 04.H264.
    EXPECT_TRUE(m_window->Engine().HasMedia(1));
    EXPECT_EQ(m_window->TimeBar()->GetRangeMax(), 6);
    EXPECT_TRUE(m_window->TimeBar()->isEnabled());
    EXPECT_FALSE(m_window->AudioFile().has_value());
    EXPECT_EQ(dvr::test::readFile(m_dir / "04.H264"), live);

    // On a drive that is no fixed disk the index is built in memory only.
    const auto blocks = channelBlocks(5, 9);
    const auto interrupted = dvr::test::makeInterruptedLiveRecording(blocks, m_dir / "06.H264");
    m_env.fixedDisk(false);
    m_env.clearMessages();
    m_env.pickPath(m_dir / "06.H264");
    m_window->Button(control::kFile)->click();
    EXPECT_EQ(m_window->StatusText(), QStringLiteral("Now Indexing.... Please Wait."));
    EXPECT_TRUE(processEventsUntil(
        [&] { return !m_window->Timers().IsActive(dvr::player::kFileIndexTimerId); }));
    EXPECT_EQ(m_window->StatusText(), QStringLiteral("Index Process Success."));
    EXPECT_TRUE(m_env.messages().isEmpty());
    // All nine frames are known to the engine although the file itself stays without an index, as
    // the byte comparison below shows.
    EXPECT_EQ(m_window->Engine().FrameCount(1), 9);
    EXPECT_EQ(m_window->TimeBar()->GetRangeMax(), 8);
    EXPECT_EQ(dvr::test::readFile(m_dir / "06.H264"), interrupted);
    m_env.fixedDisk(true);

    // FOLDER after FILE: the time bar is disabled, the sound goes.
    dvr::test::writeFile(m_dir / "04.g723", std::vector<unsigned char>(64 * 2, 0));
    // The same recording as before, but now 04.g723 lies beside it, so this time FILE finds sound.
    clickFile(m_dir / "04.H264");
    ASSERT_TRUE(m_window->AudioFile().has_value());
    clickFolder(m_dir.path());
    EXPECT_FALSE(m_window->SingleFile());
    EXPECT_FALSE(m_window->AudioFile().has_value());
    EXPECT_FALSE(m_window->TimeBar()->isEnabled());
    // FOLDER goes by the number in the file name: 04.H264 moves to channel 4, and channel 1, which
    // FILE had used, is empty again.
    EXPECT_TRUE(m_window->Engine().HasMedia(4));
    EXPECT_FALSE(m_window->Engine().HasMedia(1));
}

// An interrupted live recording of `channel` whose seventh frame's sync word
// is damaged; the number of bytes the scan passes over.
uint64_t writeDamaged(const fs::path& path, int channel)
{
    // Uses the default of ten frames; the code below needs at least eight, because it reads the
    // offset of the frame after the damaged one.
    const auto blocks = channelBlocks(channel);
    auto bytes = dvr::test::makeInterruptedLiveRecording(blocks);
    const auto frames = dvr::test::indexEntriesOf(blocks, 0);
    // Clears the second byte of the seventh frame's start, so the scan no longer recognises a
    // frame there.
    bytes[frames[6].offset + 1] = 0x00;
    dvr::test::writeFile(path, bytes);
    // The scan finds its place again at the eighth frame, so the whole seventh frame is lost: with
    // offsets 600 and 700, 100 bytes would be reported.
    return frames[7].offset - frames[6].offset;
}

TEST_F(PlayerOpenWindow, TheStatusLineBelongsToTheLastOpenAndFitsItsLine)
{
    QLabel* label = m_window->StatusLabel();
    // Saves a picture to look at; no check depends on it.
    const auto shot = [&](const std::string& name) {
        m_window->grab().save(QString::fromStdString(
            (dvr::test::outputDir() / ("player-status-" + name + ".png")).string()));
    };
    // Measures the text the label really shows, in the label's own font, against the width inside
    // its margins.
    const auto fits = [&] {
        return QFontMetrics(label->font()).horizontalAdvance(label->text()) <=
               label->contentsRect().width();
    };

    dvr::test::TempDir damaged;
    dvr::test::makeLiveRecording(channelBlocks(0), damaged / "01.H264");
    const uint64_t skipped = writeDamaged(damaged / "02.H264", 1);
    clickFolder(damaged.path());
    // The intact 01.H264 is not named; the text lists just the file with damage.
    const QString folderText = QString::number(skipped) + QStringLiteral(" damaged bytes skipped in 02.H264");
    EXPECT_EQ(m_window->StatusText(), folderText);
    EXPECT_EQ(label->text(), folderText);
    EXPECT_TRUE(fits());

    // A good folder after it has nothing to report: the line is empty.
    dvr::test::TempDir good;
    dvr::test::makeLiveRecording(channelBlocks(2), good / "03.H264");
    // The text of the previous folder must not survive an open that has nothing to say.
    clickFolder(good.path());
    EXPECT_TRUE(m_window->Engine().HasMedia(3));
    EXPECT_TRUE(m_window->StatusText().isEmpty());
    EXPECT_TRUE(label->text().isEmpty());

    // FILE's longest text is shown whole.
    dvr::test::TempDir single;
    const uint64_t fileSkipped = writeDamaged(single / "05.H264", 4);
    // FILE reports the damage without a file name, since only one file was opened, and puts its
    // success text in front.
    clickFile(single / "05.H264");
    const QString fileText = QStringLiteral("Index Process Success. ") + QString::number(fileSkipped) +
                             QStringLiteral(" damaged bytes skipped.");
    EXPECT_EQ(m_window->StatusText(), fileText);
    EXPECT_EQ(label->text(), fileText);
    EXPECT_TRUE(fits());
    shot("file-damaged");

    // An indexed file after it: nothing to report.
    clickFile(good / "03.H264");
    EXPECT_TRUE(m_window->StatusText().isEmpty());

    // Sixteen damaged channels: the names lose their middle, the tool tip
    // keeps all of them.
    dvr::test::TempDir sixteen;
    // Sums what each file loses, because the status line gives one total for the whole folder.
    uint64_t total = 0;
    for (int ch = 1; ch <= 16; ++ch)
        total += writeDamaged(sixteen / QString::asprintf("%02d.H264", ch).toStdString(), ch - 1);
    clickFolder(sixteen.path());
    const QString head = QString::number(total) + QStringLiteral(" damaged bytes skipped in ");
    // StatusText() holds the full text with all names, while the label holds a shortened copy; the
    // two are checked separately.
    EXPECT_TRUE(m_window->StatusText().startsWith(head + QStringLiteral("01.H264, 02.H264")));
    EXPECT_TRUE(m_window->StatusText().endsWith(QStringLiteral("16.H264")));
    EXPECT_TRUE(label->text().startsWith(head)) << label->text().toStdString();
    // U+2026 is the ellipsis that stands in for the names cut from the middle, so the total at the
    // front and the end of the last name remain readable.
    EXPECT_TRUE(label->text().contains(QChar(0x2026))) << label->text().toStdString();
    EXPECT_TRUE(label->text().endsWith(QStringLiteral(".H264"))) << label->text().toStdString();
    EXPECT_TRUE(fits());
    EXPECT_EQ(label->toolTip(), m_window->StatusText());
    shot("sixteen-damaged");
}

// Accepts two outcomes, since it depends on timing whether EXIT comes before or after the end of
// the scan. What must not happen is a file with part of an index.
TEST_F(PlayerOpenWindow, ExitWhileFileIsIndexedLeavesTheFileWholeOrIndexed)
{
    // Many small frames: a scan that takes a while.
    std::vector<dvr::test::FixtureBlock> blocks(1);
    dvr::test::FixtureFrame frame;
    frame.payload.assign(8, 0x42);
    // Fills blocks of 1000 frames each, so 100000 frames make 100 blocks. The vector starts with
    // one empty block, so back() is valid in the first round, and a new block is added only when a
    // frame is about to go into it, so none stays empty.
    for (int i = 0; i < 100000; ++i) {
        if (blocks.back().size() == 1000)
            blocks.emplace_back();
        blocks.back().push_back(frame);
    }
    const fs::path file = m_dir / "01.H264";
    const auto bytes = dvr::test::makeInterruptedLiveRecording(blocks, file);
    m_env.pickPath(file);
    // Not clickFile(), which would wait for the scan that EXIT is meant to interrupt.
    m_window->Button(control::kFile)->click();
    ASSERT_TRUE(m_window->Timers().IsActive(dvr::player::kFileIndexTimerId));
    m_window->Button(control::kExit)->click();
    EXPECT_FALSE(m_window->isVisible());
    EXPECT_FALSE(m_window->Engine().IsRunning());
    // The timer has to be stopped too, or it would go on asking for the result of a scan in a
    // window that has ended.
    EXPECT_FALSE(m_window->Timers().IsActive(dvr::player::kFileIndexTimerId));
    // The scan was stopped (nothing appended) or had finished (the whole index).
    const auto after = dvr::test::readFile(file);
    // A changed size means that something was appended, and then it must be the complete index:
    // half of one would also change the size but fail the comparison. With the size unchanged, the
    // bytes must be the original ones.
    if (after.size() != bytes.size())
        EXPECT_EQ(after, withIndex(bytes, blocks, 0));
    else
        EXPECT_EQ(after, bytes);
}

} // namespace
