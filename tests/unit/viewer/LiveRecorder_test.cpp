// Local recording: the record folder and file names, the running index and
// what is appended at the end, offsets taken from the file itself, the refusals,
// and a stream thread writing while the recording stops.

#include "media/CMPEG4FileIdx.h"
#include "media/FrameIndexTrailer.h"
#include "tests/fixtures/ScopedEnv.h"
#include "tests/fixtures/StreamFixtures.h"
#include "tests/fixtures/TestSupport.h"
#include "viewer/live/LiveRecorder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <thread>

namespace {

using namespace dvr;
using dvr::test::FixtureFrame;
namespace fs = std::filesystem;
using dvr::test::localTime;

// Fills the payload with the low byte of its own length, so a frame found in a file can be told
// from its neighbours: 100 bytes are all 100, and 300 bytes are all 44 (300 - 256). A payload of 0
// leaves a frame that is only a header.
FixtureFrame frameOf(size_t payload, bool key = true)
{
    FixtureFrame f;
    f.header.frameType = key ? dvr::test::kKeyFrameType : dvr::test::kNonKeyFrameType;
    f.payload.assign(payload, static_cast<uint8_t>(payload));
    return f;
}

// A stream block with the index of its frames. The offsets in the entries count from the start of
// the block, not from the start of a recording.
struct Block {
    std::vector<uint8_t> bytes;
    std::vector<FrameIndexEntry> entries;
};

Block blockOf(const dvr::test::FixtureBlock& frames)
{
    Block b;
    b.bytes = dvr::test::makeStreamBlock(frames);
    CMPEG4FileIdx index;
    // The entries come from scanning the finished bytes, so changing the bytes afterwards leaves
    // the entries as they were. The odd block test relies on that.
    index.BuildFromBuffer(b.bytes.data(), b.bytes.size());
    b.entries = index.GetEntries();
    return b;
}

class LiveRecorderTest : public testing::Test {
protected:
    LiveRecorder& recorder() { return m_recorder; }
    // The trailing slash gives the folder in the form of a setting that ends in a separator, while
    // the checks compare against dir() without one.
    std::string recDir() const { return m_dir.path().string() + "/"; }
    const fs::path& dir() const { return m_dir.path(); }
    std::vector<std::string> lines() const { return m_lines; }

    // The start time is passed in rather than read from the clock, because the folder name is made
    // from it: the default gives 20260305140709. A test that records more than once needs a
    // different time for each folder.
    RecordOutcome start(std::chrono::system_clock::time_point at = localTime(2026, 3, 5, 14, 7, 9))
    {
        return m_recorder.OnRecord(true, true, recDir(), at);
    }

private:
    dvr::test::TempDir m_dir;
    // Declared before the recorder, whose callback appends to it. Members are destroyed in reverse
    // order, so the recorder goes first, while the lines and the temporary folder still exist.
    std::vector<std::string> m_lines;
    LiveRecorder m_recorder{[this](const std::string& line) { m_lines.push_back(line); }};
};

} // namespace

TEST_F(LiveRecorderTest, FolderByStartTimeAndOneFilePerChannel)
{
    const RecordOutcome started = start();
    EXPECT_EQ(started.result, RecordResult::Started);
    EXPECT_TRUE(started.recording);
    EXPECT_EQ(started.statusText, "Recording !!!");
    EXPECT_EQ(recorder().recordFolder(), dir() / "20260305140709");
    EXPECT_TRUE(fs::is_directory(dir() / "20260305140709"));

    const Block b = blockOf({frameOf(10)});
    // The same block goes to four channels. Each channel gets its own file, named by the channel
    // number padded to two digits.
    for (int channel : {5, 6, 7, 8})
        EXPECT_EQ(recorder().WriteBlock(channel, b.bytes, b.entries), RecordWrite::Written);
    const RecordOutcome stopped = recorder().OnRecord(false, true, recDir());
    EXPECT_EQ(stopped.result, RecordResult::Stopped);
    EXPECT_FALSE(stopped.recording);
    EXPECT_EQ(stopped.statusText, "Recording Stop.");
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir() / "20260305140709"))
        names.push_back(entry.path().filename().string());
    // A directory iterator gives no fixed order, so the names are sorted before they are compared
    // with the list.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"05.H264", "06.H264", "07.H264", "08.H264"}));
    EXPECT_EQ(lines(), (std::vector<std::string>{"Recording !!!", "Recording Stop."}));
    EXPECT_EQ(recordFileName(16), "16.H264");
}

TEST_F(LiveRecorderTest, WindowsFormRecordFolderIsMapped)
{
    // The variable stands for drive C: and must stay set until OnRecord has mapped the path.
    // "C:\DVRBACKUP\" then lands in DVRBACKUP under the temporary folder.
    dvr::test::ScopedEnv drive("DVR_DRIVE_C", dir().string());
    // The parent has to exist beforehand, since OnRecord makes only the dated folder in it; with a
    // missing parent it answers FolderFailed.
    fs::create_directory(dir() / "DVRBACKUP");
    const RecordOutcome started =
        recorder().OnRecord(true, true, "C:\\DVRBACKUP\\", localTime(2026, 12, 31, 23, 59, 58));
    ASSERT_EQ(started.result, RecordResult::Started);
    EXPECT_EQ(recorder().recordFolder(), dir() / "DVRBACKUP" / "20261231235958");
}

TEST_F(LiveRecorderTest, IndexEntriesGapByteAndTrailer)
{
    ASSERT_EQ(start().result, RecordResult::Started);
    // Frames at block offsets 30, 2062 and 3100.
    const Block first = blockOf({frameOf(2000), frameOf(1006, false), frameOf(500, false)});
    ASSERT_EQ(first.entries.size(), 3u);
    // Offsets point at frame headers of 32 bytes. The first frame is at 30, so the second is at 30
    // + 32 + 2000 = 2062 and the third at 2062 + 32 + 1006 = 3100.
    EXPECT_EQ(first.entries[1].offset, 2062u);
    EXPECT_EQ(first.entries[2].offset, 3100u);
    ASSERT_EQ(recorder().WriteBlock(1, first.bytes, first.entries), RecordWrite::Written);
    ASSERT_EQ(recorder().StopRecording().result, RecordResult::Stopped);

    const fs::path file = recorder().recordFolder() / "01.H264";
    const auto bytes = dvr::test::readFile(file);
    const size_t data = first.bytes.size();
    // The file is the stream data, one zero byte, 16 bytes for each index entry and a trailer of
    // 12. Here that is 3632 + 1 + 48 + 12 = 3693 bytes.
    ASSERT_EQ(bytes.size(), data + 1 + 3 * 16 + 12);
    EXPECT_TRUE(std::equal(first.bytes.begin(), first.bytes.end(), bytes.begin()));
    EXPECT_EQ(bytes[data], 0);
    const auto trailer = FrameIndexTrailer::parse(bytes.data() + bytes.size() - 12);
    EXPECT_EQ(trailer.dataLength, data);
    EXPECT_EQ(trailer.count, 3u);
    EXPECT_EQ(trailer.magic, FRAME_INDEX_MAGIC);
    // Skips the zero byte and the first entry to reach the second one, a non-key frame, whose
    // flags must be 0. Its length counts the payload without the header.
    const auto e1 = FrameIndexEntry::parse(bytes.data() + data + 1 + 16);
    EXPECT_EQ(e1.flags, 0u);
    EXPECT_EQ(e1.offset, 2062u);
    EXPECT_EQ(e1.length, 1006u);

    CMPEG4FileIdx loaded;
    // Reads the file back through the loader as well, so the writer and the reader are held to the
    // same layout and not only to the byte positions above.
    ASSERT_EQ(loaded.Load(file), IndexLoadResult::Loaded);
    ASSERT_EQ(loaded.GetFrameCount(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(loaded.GetFrameOffset(i), first.entries[i].offset);
        EXPECT_EQ(loaded.GetFrameLength(i), first.entries[i].length);
        EXPECT_EQ(loaded.IsKeyFrame(i), first.entries[i].isKeyFrame());
    }
}

// Entries carry offsets within their block, and the recorder has to turn them into offsets within
// the file. Blocks whose size is more than their frames account for would expose a position summed
// up from frame lengths.
TEST_F(LiveRecorderTest, OffsetsComeFromTheFileSoOddBlocksShiftNothing)
{
    ASSERT_EQ(start().result, RecordResult::Started);
    // A first block without frames does not start the file.
    const Block empty = blockOf({});
    EXPECT_EQ(recorder().WriteBlock(2, empty.bytes, empty.entries), RecordWrite::NotStarted);
    const Block a = blockOf({frameOf(100), frameOf(50, false)});
    ASSERT_EQ(recorder().WriteBlock(2, a.bytes, a.entries), RecordWrite::Written);
    // Bytes behind the last frame, then a block with no frame at all.
    Block trailing = blockOf({frameOf(70, false)});
    // Added after the index was built, so no entry knows of these five bytes. They still go into
    // the file and push the frames of later blocks along.
    trailing.bytes.insert(trailing.bytes.end(), {0x01, 0x02, 0x03, 0x04, 0x05});
    ASSERT_EQ(recorder().WriteBlock(2, trailing.bytes, trailing.entries), RecordWrite::Written);
    // The block refused as the first one is accepted now, because the file has been started. It
    // adds data but no index entry.
    ASSERT_EQ(recorder().WriteBlock(2, empty.bytes, empty.entries), RecordWrite::Written);
    const Block b = blockOf({frameOf(300), frameOf(20, false)});
    ASSERT_EQ(recorder().WriteBlock(2, b.bytes, b.entries), RecordWrite::Written);
    ASSERT_EQ(recorder().StopRecording().result, RecordResult::Stopped);

    const fs::path file = recorder().recordFolder() / "02.H264";
    const auto bytes = dvr::test::readFile(file);
    CMPEG4FileIdx loaded;
    ASSERT_EQ(loaded.Load(file), IndexLoadResult::Loaded);
    ASSERT_EQ(loaded.GetFrameCount(), 5u);
    const std::vector<uint32_t> lengths = {100, 50, 70, 300, 20};
    for (size_t i = 0; i < 5; ++i) {
        // The first block takes 30 + 132 + 82 = 244 bytes, so the third frame, the first of the
        // second block, must be found at 244 + 30 = 274. The 0xFF bytes and the payload value
        // prove that the offset hits a header.
        const uint32_t at = loaded.GetFrameOffset(i);
        ASSERT_LT(at + 32u, bytes.size());
        EXPECT_EQ(bytes[at], 0xFF);
        EXPECT_EQ(bytes[at + 1], 0xFF);
        EXPECT_EQ(loaded.GetFrameLength(i), lengths[i]);
        // The payload of each frame is its length's own byte value.
        EXPECT_EQ(bytes[at + 32], static_cast<uint8_t>(lengths[i]));
    }
    // The block without frames counts once although it was passed twice, since the first attempt
    // was refused before a file existed.
    const size_t data = a.bytes.size() + trailing.bytes.size() + empty.bytes.size() + b.bytes.size();
    EXPECT_EQ(FrameIndexTrailer::parse(bytes.data() + bytes.size() - 12).dataLength, data);
}

TEST_F(LiveRecorderTest, RefusalsAndNothingToIndex)
{
    // Not connected: the box goes back, nothing is made.
    const RecordOutcome offline = recorder().OnRecord(true, false, recDir());
    EXPECT_EQ(offline.result, RecordResult::NotConnected);
    EXPECT_FALSE(offline.recording);
    EXPECT_TRUE(fs::is_empty(dir()));
    const Block b = blockOf({frameOf(8)});
    EXPECT_EQ(recorder().WriteBlock(1, b.bytes, b.entries), RecordWrite::NotRecording);

    // A record folder that cannot be made: a status text, a log line, the box unticked.
    const RecordOutcome missing =
        recorder().OnRecord(true, true, (dir() / "missing" / "deeper").string() + "/");
    EXPECT_EQ(missing.result, RecordResult::FolderFailed);
    EXPECT_FALSE(missing.recording);
    EXPECT_EQ(missing.statusText, "Record Folder Error");
    EXPECT_FALSE(recorder().recording());
    // One line in all: the refusal for a missing connection before this one logged nothing.
    EXPECT_EQ(lines(), std::vector<std::string>{"Record Folder Error"});

    // A recording during which no block came leaves its folder empty.
    ASSERT_EQ(start().result, RecordResult::Started);
    // Asking for a recording while one runs changes nothing. The running one keeps its folder and
    // still has to be stopped once.
    EXPECT_EQ(recorder().OnRecord(true, true, recDir()).result, RecordResult::Unchanged);
    ASSERT_EQ(recorder().StopRecording().result, RecordResult::Stopped);
    // The folder can still be asked for after the stop, which the other tests use to find their
    // files.
    EXPECT_TRUE(fs::is_empty(recorder().recordFolder()));
    EXPECT_EQ(recorder().StopRecording().result, RecordResult::Unchanged);
    // Nothing lands after the index.
    EXPECT_EQ(recorder().WriteBlock(1, b.bytes, b.entries), RecordWrite::NotRecording);
}

TEST_F(LiveRecorderTest, AFileThatCannotBeOpenedIsNotWritten)
{
    ASSERT_EQ(start().result, RecordResult::Started);
    // A folder in the file's place.
    fs::create_directory(recorder().recordFolder() / "03.H264");
    const Block b = blockOf({frameOf(8)});
    // A failed open concerns that channel alone. Channel 4 goes on in the same recording, and the
    // stop still succeeds with channel 3 left without a file.
    EXPECT_EQ(recorder().WriteBlock(3, b.bytes, b.entries), RecordWrite::OpenFailed);
    EXPECT_EQ(recorder().WriteBlock(4, b.bytes, b.entries), RecordWrite::Written);
    EXPECT_EQ(recorder().StopRecording().result, RecordResult::Stopped);
    EXPECT_TRUE(fs::is_directory(recorder().recordFolder() / "03.H264"));
}

TEST_F(LiveRecorderTest, IndexGrowsBeyondAHundredThousandFrames)
{
    ASSERT_EQ(start().result, RecordResult::Started);
    // Frames without payload keep the block small for their number: 30 + 100001 x 32 = 3200062
    // bytes. Only the first is a key frame.
    dvr::test::FixtureBlock frames(100001, frameOf(0, false));
    frames[0] = frameOf(0, true);
    const Block big = blockOf(frames);
    ASSERT_EQ(big.entries.size(), 100001u);
    ASSERT_EQ(recorder().WriteBlock(9, big.bytes, big.entries), RecordWrite::Written);
    const Block more = blockOf({frameOf(4)});
    ASSERT_EQ(recorder().WriteBlock(9, more.bytes, more.entries), RecordWrite::Written);
    ASSERT_EQ(recorder().StopRecording().result, RecordResult::Stopped);
    CMPEG4FileIdx loaded;
    ASSERT_EQ(loaded.Load(recorder().recordFolder() / "09.H264"), IndexLoadResult::Loaded);
    ASSERT_EQ(loaded.GetFrameCount(), 100002u);
    // The last frame comes from the second block, so its offset is the whole first block plus 30:
    // 3200062 + 30 = 3200092. This shows that the index keeps growing across blocks.
    EXPECT_EQ(loaded.GetFrameOffset(100001), big.bytes.size() + 30);
    EXPECT_TRUE(loaded.IsKeyFrame(0));
    EXPECT_FALSE(loaded.IsKeyFrame(1));
}

TEST_F(LiveRecorderTest, StreamThreadsWritingWhileTheRecordingStops)
{
    // Writers hammer their channels while the UI thread starts and stops
    // recordings: every file ends with an index that covers all its data.
    std::atomic<bool> stop{false};
    const Block b = blockOf({frameOf(64), frameOf(16, false)});
    std::vector<std::thread> writers;
    for (int channel = 1; channel <= 4; ++channel) {
        writers.emplace_back([&, channel] {
            // The result is ignored on purpose, because a write that falls between two recordings
            // is refused with NotRecording as a matter of course.
            while (!stop.load())
                recorder().WriteBlock(channel, b.bytes, b.entries);
        });
    }
    std::vector<fs::path> folders;
    // A different second for each round gives six separate folders, so no recording meets the
    // files of an earlier one.
    for (int second = 0; second < 6; ++second) {
        ASSERT_EQ(start(localTime(2026, 3, 5, 14, 7, second)).result, RecordResult::Started);
        folders.push_back(recorder().recordFolder());
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        ASSERT_EQ(recorder().StopRecording().result, RecordResult::Stopped);
    }
    // The writers run on through all the stops and end only here. They are joined before the files
    // are checked and before the block they refer to goes away.
    stop = true;
    for (auto& w : writers)
        w.join();
    for (const fs::path& folder : folders) {
        for (const auto& entry : fs::directory_iterator(folder)) {
            CMPEG4FileIdx loaded;
            // Load accepts only an index whose trailer fits the file's length exactly.
            ASSERT_EQ(loaded.Load(entry.path()), IndexLoadResult::Loaded) << entry.path();
            // A block holds two frames, so an odd count would mean a block indexed by half. The
            // size must then match: a block has 174 bytes, so ten blocks make 1740 + 1 + 16 x 20 +
            // 12 = 2073.
            const size_t blocks = loaded.GetFrameCount() / 2;
            EXPECT_EQ(loaded.GetFrameCount() % 2, 0u);
            EXPECT_EQ(fs::file_size(entry.path()),
                      blocks * b.bytes.size() + 1 + 16 * loaded.GetFrameCount() + 12);
        }
    }
}
