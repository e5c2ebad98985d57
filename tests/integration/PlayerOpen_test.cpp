// FOLDER and FILE of the file player on fixture recordings, up to the pictures
// the engine hands to each channel's sink: renames, indexes appended
// byte for byte, audio companions, the texts shown, and the refusals.

#include "tests/integration/PlayerOpenFixture.h"
#include "tests/fixtures/ScopedEnv.h"

#include <gtest/gtest.h>

#include <ctime>

namespace dvr::player {
namespace {

TEST_F(OpenTest, FolderOfSixteenChannelsShowsEveryChannelsPicture)
{
    test::ChannelStreamSpec spec;
    spec.width = 64;
    spec.height = 48;
    spec.frameCount = 12;
    test::writeRecordingFolder(m_dir.path(), 16, test::RecordingKind::Live, spec);
    const FolderOutcome out = openFolder(m_dir.path());
    ASSERT_FALSE(out.aborted);
    EXPECT_TRUE(out.messages.empty());
    EXPECT_EQ(out.opened.size(), 16u);
    EXPECT_EQ(out.lastChannel, 16);
    EXPECT_FALSE(out.oneChannelLayout);
    EXPECT_EQ(out.timeBarMax, 11);
    EXPECT_TRUE(m_engine->FilesOpened());
    EXPECT_FALSE(m_engine->SingleFile());
    for (int ch = 1; ch <= 16; ++ch) {
        EXPECT_TRUE(firstPicture(ch) == test::makeChannelPicture(ch - 1, 64, 48)) << ch;
        EXPECT_EQ(m_sinks[ch].shown().back().osd.channelNo, ch);
    }
}

TEST_F(OpenTest, FolderOfFourRecorderBackupsGetsIndexedAndPlays)
{
    test::ChannelStreamSpec spec;
    spec.width = 64;
    spec.height = 48;
    spec.frameCount = 9;
    spec.kind = test::kInterlacedKind;
    const auto paths =
        test::writeRecordingFolder(m_dir.path(), 4, test::RecordingKind::RecorderBackup, spec);
    std::vector<std::vector<uint8_t>> before;
    for (const auto& p : paths)
        before.push_back(test::readFile(p));
    const FolderOutcome out = openFolder(m_dir.path());
    EXPECT_EQ(out.opened, (std::vector<int>{1, 2, 3, 4}));
    EXPECT_FALSE(out.oneChannelLayout);
    EXPECT_EQ(out.timeBarMax, 8);
    for (int ch = 1; ch <= 4; ++ch) {
        spec.channel = ch - 1;
        const auto blocks = test::makeChannelBlocks(spec);
        const auto& data = before[static_cast<size_t>(ch - 1)];
        EXPECT_EQ(test::readFile(paths[static_cast<size_t>(ch - 1)]),
                  concat(data, expectedIndex(blocks, 1024, static_cast<uint32_t>(data.size()))))
            << ch;
        EXPECT_TRUE(firstPicture(ch) == test::makeChannelPicture(ch - 1, 64, 48)) << ch;
    }
    EXPECT_FALSE(m_engine->HasMedia(5));
}

TEST_F(OpenTest, FolderRenamesIndexesAndReportsWhatItLeaves)
{
    const fs::path d = m_dir.path();
    // Channel 1 indexed; the download of channel 2 with its sound; a stray
    // text, a non-recording with a channel name, a download whose channel
    // file exists already, a recording with a lower-case extension.
    test::makeLiveRecording(channelBlocks(0), d / "01.H264");
    const auto blocks2 = channelBlocks(1, 13);
    const auto download = test::makeDownloadRecording(blocks2, false, d / "02CAMERA_REMOTE_BACKUP");
    test::writeFile(d / "02CAMERA_REMOTE_BACKUP.g723", std::vector<unsigned char>(64 * 3, 7));
    test::writeText(d / "notes.txt", "x");
    test::writeText(d / "03junk", "not a recording at all");
    test::makeLiveRecording(channelBlocks(3), d / "04.H264");
    test::makeDownloadRecording(channelBlocks(3), false, d / "04CAMERA_REMOTE_BACKUP");
    test::makeInterruptedLiveRecording(channelBlocks(4), d / "05clip.h264");

    FolderStart start;
    const FolderOutcome out = openFolder(d, &start);
    ASSERT_EQ(start.stage, OpenStage::Scanning);
    EXPECT_TRUE(start.names.listed);
    EXPECT_EQ(start.names.videoFiles, 4); // 01, 02 (renamed), 04, 05 (renamed)
    EXPECT_TRUE(fs::exists(d / "02.H264"));
    EXPECT_TRUE(fs::exists(d / "02.g723"));
    EXPECT_TRUE(fs::exists(d / "05.H264"));
    EXPECT_TRUE(fs::exists(d / "notes.txt"));
    EXPECT_TRUE(fs::exists(d / "03junk"));
    EXPECT_FALSE(fs::exists(d / "03.H264"));
    EXPECT_TRUE(fs::exists(d / "04CAMERA_REMOTE_BACKUP"));
    std::vector<std::string> skipped;
    for (const auto& s : start.names.skipped)
        skipped.push_back(SkippedFileText(s));
    EXPECT_EQ(skipped, (std::vector<std::string>{
                           (d / "03junk").string() + " not renamed: not a recording",
                           (d / "04CAMERA_REMOTE_BACKUP").string() +
                               " not renamed: a file of the new name exists",
                           (d / "notes.txt").string() +
                               " not renamed: the name does not start with a channel number 01 "
                               "to 16"}));

    // The download got its index, byte for byte, and opens like the others.
    EXPECT_EQ(
        test::readFile(d / "02.H264"),
        concat(download, expectedIndex(blocks2, 1024, static_cast<uint32_t>(download.size()))));
    EXPECT_EQ(m_opener->Progress().filesDone, 4);
    EXPECT_EQ(IndexCounterText(2, 2), "H264 FILE 2 / 2");
    EXPECT_EQ(out.opened, (std::vector<int>{1, 2, 4, 5}));
    EXPECT_EQ(out.lastChannel, 5);
    EXPECT_TRUE(firstPicture(2) == test::makeChannelPicture(1, 64, 48));
    EXPECT_TRUE(firstPicture(5) == test::makeChannelPicture(4, 64, 48));

    // A second time every file only loads its index.
    const auto before = test::readFile(d / "02.H264");
    const FolderOutcome again = openFolder(d);
    EXPECT_EQ(again.opened, (std::vector<int>{1, 2, 4, 5}));
    EXPECT_EQ(test::readFile(d / "02.H264"), before);
}

TEST_F(OpenTest, FolderLayoutsAndFailures)
{
    // Channels 1 and 3: both, sixteen channels, the time bar of channel 3.
    test::TempDir a;
    test::makeLiveRecording(channelBlocks(0, 10), a / "01.H264");
    test::makeLiveRecording(channelBlocks(2, 17), a / "03.H264");
    FolderOutcome out = openFolder(a.path());
    EXPECT_EQ(out.opened, (std::vector<int>{1, 3}));
    EXPECT_FALSE(out.oneChannelLayout);
    EXPECT_EQ(out.timeBarMax, 16);
    EXPECT_EQ(out.lastChannel, 3);

    // Only channel 5: the one-channel layout of channel 5; the others empty.
    test::TempDir b;
    test::makeLiveRecording(channelBlocks(4), b / "05.H264");
    out = openFolder(b.path());
    EXPECT_EQ(out.opened, std::vector<int>{5});
    EXPECT_TRUE(out.oneChannelLayout);
    EXPECT_EQ(out.lastChannel, 5);
    EXPECT_FALSE(m_engine->HasMedia(1));
    EXPECT_FALSE(m_engine->HasMedia(3));

    // Only an AVI file.
    test::TempDir c;
    test::writeText(c / "clip.AVI", "RIFF");
    out = openFolder(c.path());
    EXPECT_EQ(out.messages, std::vector<std::string>{FOLDER_EMPTY_TEXT});
    EXPECT_TRUE(out.opened.empty());

    // A channel file that is no recording: left without index and named in
    // the report; the channels before and after it open.
    test::TempDir e;
    test::makeLiveRecording(channelBlocks(0), e / "01.H264");
    test::writeText(e / "02.H264", "garbage that is not a recording");
    test::makeLiveRecording(channelBlocks(2), e / "03.H264");
    out = openFolder(e.path());
    EXPECT_EQ(out.opened, (std::vector<int>{1, 3}));
    EXPECT_TRUE(out.messages.empty());
    EXPECT_EQ(out.reports,
              std::vector<std::string>{(e / "02.H264").string() + " not indexed: not a recording"});
    EXPECT_EQ(test::readText(e / "02.H264"), "garbage that is not a recording");

    // Not a fixed disk: the message, nothing scanned.
    m_fixedDisk = false;
    FolderStart start;
    openFolder(a.path(), &start);
    EXPECT_EQ(start.stage, OpenStage::Stopped);
    EXPECT_EQ(start.messages, std::vector<std::string>{NON_HARD_DISK_TEXT});
    EXPECT_FALSE(m_opener->ScanRunning());
}

TEST_F(OpenTest, CloseAbortsTheScanAndNothingElseStartsMeanwhile)
{
    // A long interrupted recording: many small frames to scan.
    std::vector<test::FixtureBlock> blocks(1);
    test::FixtureFrame frame;
    frame.payload.assign(8, 0x42);
    for (int i = 0; i < 100000; ++i) {
        if (blocks.back().size() == 1000)
            blocks.emplace_back();
        blocks.back().push_back(frame);
    }
    const auto bytes = test::makeInterruptedLiveRecording(blocks, m_dir / "01.H264");
    ASSERT_EQ(m_opener->BeginFolder(m_dir.path()).stage, OpenStage::Scanning);
    EXPECT_EQ(m_opener->BeginFolder(m_dir.path()).stage, OpenStage::Refused);
    EXPECT_EQ(m_opener->BeginFile(m_dir / "01.H264").stage, OpenStage::Refused);
    ASSERT_TRUE(test::waitFor([&] { return m_opener->Progress().bytesDone > 0; }));
    m_opener->AbortScan();
    const FolderOutcome out = m_opener->FinishFolder();
    EXPECT_TRUE(out.aborted);
    EXPECT_TRUE(out.opened.empty());
    EXPECT_TRUE(out.messages.empty());
    EXPECT_EQ(test::readFile(m_dir / "01.H264"), bytes); // nothing appended
    EXPECT_FALSE(m_opener->ScanRunning());
}

TEST_F(OpenTest, CloseBeforeTheScansStartOrAfterTheyEndedOpensNothing)
{
    const auto bytes = test::makeInterruptedLiveRecording(channelBlocks(0), m_dir / "01.H264");
    test::makeInterruptedLiveRecording(channelBlocks(1), m_dir / "02.H264");

    // Prepared, then CLOSE before the dialog started the scans: they never run.
    FolderStart start = m_opener->PrepareFolder(m_dir.path());
    ASSERT_EQ(start.stage, OpenStage::Ready);
    EXPECT_EQ(start.names.videoFiles, 2);
    EXPECT_TRUE(m_opener->ScanRunning());
    EXPECT_FALSE(m_opener->IsScanFinished());
    EXPECT_EQ(m_opener->BeginFile(m_dir / "01.H264").stage, OpenStage::Refused);
    m_opener->AbortScan();
    EXPECT_TRUE(m_opener->IsScanFinished());
    EXPECT_FALSE(m_opener->StartScan());
    FolderOutcome out = m_opener->FinishFolder();
    EXPECT_TRUE(out.aborted);
    EXPECT_TRUE(out.opened.empty());
    EXPECT_TRUE(out.messages.empty());
    EXPECT_EQ(test::readFile(m_dir / "01.H264"), bytes); // nothing appended
    EXPECT_FALSE(m_opener->ScanRunning());
    EXPECT_FALSE(m_engine->FilesOpened());

    // Started, ended, and CLOSE came before the window took the result: the
    // indexes stay appended, but nothing is opened.
    start = m_opener->PrepareFolder(m_dir.path());
    ASSERT_EQ(start.stage, OpenStage::Ready);
    ASSERT_TRUE(m_opener->StartScan());
    EXPECT_FALSE(m_opener->StartScan());
    ASSERT_TRUE(test::waitFor([&] { return m_opener->IsScanFinished(); }));
    m_opener->AbortScan();
    out = m_opener->FinishFolder();
    EXPECT_TRUE(out.aborted);
    EXPECT_TRUE(out.opened.empty());
    EXPECT_FALSE(m_engine->FilesOpened());
    CMPEG4FileIdx index;
    EXPECT_EQ(index.Load(m_dir / "02.H264"), IndexLoadResult::Loaded);

    // The next FOLDER opens both.
    out = openFolder(m_dir.path());
    EXPECT_FALSE(out.aborted);
    EXPECT_EQ(out.opened, (std::vector<int>{1, 2}));
}

TEST_F(OpenTest, FileRenamesADownloadAndAppendsItsIndex)
{
    test::ScopedEnv tz("TZ", "XST-9");
    tzset();
    const fs::path p = m_dir / "01CAMERA_REMOTE_BACKUP";
    const auto blocks = channelBlocks(0, 11);
    const auto download = test::makeDownloadRecording(blocks, false, p);
    test::writeFile(m_dir / "01CAMERA_REMOTE_BACKUP.g723",
                    std::vector<unsigned char>(64 * 5 + 10, 1));

    const FileOutcome out = openFile(p);
    const fs::path q = m_dir / "01.H264";
    EXPECT_EQ(out.messages,
              (std::vector<std::string>{NOT_EXISTS_INDEX_TEXT,
                                        p.string() + "--> " + q.string() + "Changed."}));
    EXPECT_EQ(out.status, INDEX_SUCCESS_TEXT);
    ASSERT_TRUE(out.opened);
    EXPECT_EQ(out.videoPath, q);
    EXPECT_EQ(out.frameCount, 11);
    ASSERT_TRUE(out.audio.has_value());
    EXPECT_EQ(out.audio->path, m_dir / "01.g723");
    EXPECT_EQ(out.audio->recordCount, 5u);
    EXPECT_TRUE(m_engine->SingleFile());
    EXPECT_EQ(
        test::readFile(q),
        concat(download, expectedIndex(blocks, 1024, static_cast<uint32_t>(download.size()))));
    CMPEG4FileIdx reloaded;
    ASSERT_EQ(reloaded.Load(q), IndexLoadResult::Loaded);
    EXPECT_EQ(reloaded.GetFrameCount(), 11u);

    EXPECT_TRUE(firstPicture(1) == test::makeChannelPicture(0, 64, 48));
    // A header without the UTC marker: the recorder stamped local time.
    EXPECT_EQ(m_sinks[1].shown().back().osd.text,
              CaptionTimeText(1767225600, CaptionTimeZone::Local));
    EXPECT_EQ(m_sinks[1].shown().back().osd.text, "2026-01-01 09:00:00");

    // The next FILE on the new name loads the index; nothing is renamed.
    const FileOutcome again = openFile(q);
    EXPECT_EQ(again.stage, OpenStage::Done);
    EXPECT_TRUE(again.messages.empty());
    EXPECT_TRUE(again.opened);
    EXPECT_EQ(again.audio->recordCount, 5u);
}

TEST_F(OpenTest, FileCases)
{
    // A sound file is refused.
    test::writeFile(m_dir / "01.g723", std::vector<unsigned char>(64, 0));
    FileOutcome out = openFile(m_dir / "01.g723");
    EXPECT_EQ(out.messages, std::vector<std::string>{CANNOT_OPEN_G723_TEXT});
    EXPECT_FALSE(out.opened);

    // An interrupted live recording: indexed where it is, under its own name.
    const auto live = channelBlocks(6);
    const auto liveBytes = test::makeInterruptedLiveRecording(live, m_dir / "07.H264");
    out = openFile(m_dir / "07.H264");
    EXPECT_EQ(out.messages, std::vector<std::string>{NOT_EXISTS_INDEX_TEXT});
    EXPECT_TRUE(out.opened);
    EXPECT_EQ(out.videoPath, m_dir / "07.H264");
    EXPECT_EQ(test::readFile(m_dir / "07.H264"),
              concat(liveBytes, expectedIndex(live, 0, static_cast<uint32_t>(liveBytes.size()))));
    EXPECT_FALSE(out.audio.has_value());

    // A download whose channel file exists already: reported, indexed in place.
    const fs::path dl = m_dir / "07CAMERA_REMOTE_BACKUP";
    const auto dlBlocks = channelBlocks(6, 4);
    const auto dlBytes = test::makeDownloadRecording(dlBlocks, true, dl);
    out = openFile(dl);
    EXPECT_EQ(out.reports, std::vector<std::string>{dl.string() +
                                                    " not renamed: a file of the new name exists"});
    EXPECT_TRUE(out.opened);
    EXPECT_EQ(
        test::readFile(dl),
        concat(dlBytes, expectedIndex(dlBlocks, 1024, static_cast<uint32_t>(dlBytes.size()))));

    // Not a recording: nothing appended.
    test::writeText(m_dir / "readme", "plain text");
    out = openFile(m_dir / "readme");
    EXPECT_EQ(out.status, INDEX_FAIL_TEXT);
    EXPECT_FALSE(out.opened);
    EXPECT_EQ(test::readText(m_dir / "readme"), "plain text");

    // A file that cannot be opened: stops with a message naming it.
    out = openFile(m_dir / "missing.H264");
    EXPECT_FALSE(out.opened);
    EXPECT_EQ(out.messages,
              std::vector<std::string>{(m_dir / "missing.H264").string() + " cannot be opened."});
}

TEST_F(OpenTest, FileOnARemovableDriveIsIndexedInMemory)
{
    m_fixedDisk = false;
    const auto blocks = channelBlocks(2, 9);
    const auto bytes = test::makeInterruptedLiveRecording(blocks, m_dir / "03.H264");
    const FileOutcome out = openFile(m_dir / "03.H264");
    EXPECT_EQ(out.status, INDEX_SUCCESS_TEXT);
    ASSERT_TRUE(out.opened);
    EXPECT_EQ(out.frameCount, 9);
    EXPECT_EQ(test::readFile(m_dir / "03.H264"), bytes); // unchanged
    EXPECT_TRUE(firstPicture(1) == test::makeChannelPicture(2, 64, 48));
}

} // namespace
} // namespace dvr::player
