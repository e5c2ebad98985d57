/*
 * Checks how a remote download names its folder, its channel files and its progress text, each
 * from plain numbers and without touching a recorder.
 */
#include "viewer/search/core/DownloadNames.h"
#include "viewer/search/core/RemoteSearchSession.h"

#include "tests/fixtures/ScopedEnv.h"

#include <gtest/gtest.h>

namespace dvr {
namespace {

TEST(DownloadNames, FolderIsTheRecordFolderJoinedWithTheRangeStart)
{
    // Makes C: stand for this folder, which is why the expected path below starts with it and uses
    // forward slashes.
    test::ScopedEnv drive("DVR_DRIVE_C", "/tmp/drive-c");
    EXPECT_EQ(downloadFolderName({2012, 3, 5}, {10, 20, 0}), "20120305102000");
    EXPECT_EQ(downloadFolderName({2011, 2, 3}, {9, 5, 0}), "20110203090500");
    EXPECT_EQ(downloadFolderPath("C:\\DVRBACKUP\\", {2012, 3, 5}, {10, 20, 0}),
              std::filesystem::path("/tmp/drive-c/DVRBACKUP/20120305102000"));
    // Joined directly: a record folder without its closing backslash runs into the name.
    EXPECT_EQ(downloadFolderPath("/data/rec", {2012, 3, 5}, {10, 20, 0}),
              std::filesystem::path("/data/rec20120305102000"));
}

TEST(DownloadNames, ChannelFilesAndProgressText)
{
    EXPECT_EQ(downloadFileName(1), "01CAMERA_REMOTE_BACKUP");
    EXPECT_EQ(downloadFileName(16), "16CAMERA_REMOTE_BACKUP");
    // 37207 seconds split into 10 h, 20 min and 7 s; the trailing space belongs to the text.
    EXPECT_EQ(downloadTimeText(10 * 3600 + 20 * 60 + 7), "DOWNLOAD : 10 : 20 : 07 ");
    EXPECT_EQ(SearchClock({10, 35, 59}).secondsOfDay(), 38159);
}

} // namespace
} // namespace dvr
