// Damaged channel files through the player's opening code: FOLDER with the
// damaged file as channel 02 between two good channels, and FILE on it alone.
// For each: what the user is told (message boxes, report, status line), which
// channels open, and that every whole frame plays. Then the crash trial: a
// live recording cut at arbitrary bytes, as a viewer killed while recording
// leaves it.

#include "tests/integration/PlayerOpenFixture.h"

#include "media/VolPrefix.h"

#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace dvr::player {
namespace {

constexpr int kFrames = 10; // two blocks of five, key frames at 0 and 5
constexpr uint64_t kGiantCount = 0xFFFFFFFFull;

using Bytes = std::vector<uint8_t>;

std::vector<test::FixtureBlock> blocksOf(int channel)
{
    return channelBlocks(channel - 1, kFrames);
}

// Channel 2's frames in its headerless live recording.
std::vector<test::ExpectedIndexEntry> entries()
{
    return test::indexEntriesOf(blocksOf(2), 0);
}

void put32(Bytes& b, std::size_t at, uint32_t v)
{
    test::storeLE32(b, at, v);
}

uint32_t get32(const Bytes& b, std::size_t at)
{
    return test::loadLE32(b, at);
}

// The live recording with its index, one entry of it changed.
Bytes indexedWithEntry(int entry, uint32_t offset, uint32_t length)
{
    Bytes b = test::makeLiveRecording(blocksOf(2));
    const std::size_t dataLength = get32(b, b.size() - 12);
    const std::size_t at = dataLength + 1 + 16 * static_cast<std::size_t>(entry);
    put32(b, at + 4, offset);
    put32(b, at + 8, length);
    return b;
}

// Frames before a damaged one, a damaged sync word, the frames after it.
Bytes damagedSync()
{
    Bytes b = test::makeInterruptedLiveRecording(blocksOf(2));
    b[entries()[6].offset + 1] = 0x00;
    return b;
}

Bytes firstFrameOfOneMebibyte()
{
    Bytes b = test::makeInterruptedLiveRecording(blocksOf(2));
    const std::size_t info = entries()[0].offset + 4;
    put32(b, info, get32(b, info) | 0xFFFFF);
    return b;
}

// The frames, a hole up to 64 GiB and a trailer whose count (2^32 - 1) fits
// the file's length: a few KiB on disk.
void writeSparseGiant(const fs::path& path)
{
    const Bytes data = test::makeInterruptedLiveRecording(blocksOf(2));
    test::writeFile(path, data);
    const uint64_t length = data.size() + 1 + 16 * kGiantCount + 12;
    const int fd = ::open(path.c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(length)), 0);
    Bytes trailer(12);
    put32(trailer, 0, static_cast<uint32_t>(data.size()));
    put32(trailer, 4, static_cast<uint32_t>(kGiantCount));
    put32(trailer, 8, test::kFrameIndexMagic);
    ASSERT_EQ(::pwrite(fd, trailer.data(), trailer.size(), static_cast<off_t>(length - 12)), 12);
    ::close(fd);
}

// A live recording cut off before its index, one byte of its first VolPrefix
// damaged: the frame behind it is found all the same.
Bytes damagedFirstVolPrefix()
{
    Bytes b = test::makeInterruptedLiveRecording(blocksOf(2));
    b[2] = 0x7E;
    return b;
}

// A download (1024-byte header, no index) whose header magic is damaged.
Bytes downloadWithDamagedMagic()
{
    Bytes b = test::makeDownloadRecording(blocksOf(2));
    b[1] = 0x5D;
    return b;
}

// The indexed live recording with its trailer's data length and count set.
Bytes withTrailer(uint32_t dataLength, uint32_t count)
{
    Bytes b = test::makeLiveRecording(blocksOf(2));
    put32(b, b.size() - 12, dataLength);
    put32(b, b.size() - 8, count);
    return b;
}

Bytes dataLengthLowered()
{
    return withTrailer(16384, kFrames);
}

// Data length and count changed so that the file's length still fits them.
Bytes consistentLie()
{
    const Bytes b = test::makeLiveRecording(blocksOf(2));
    return withTrailer(get32(b, b.size() - 12) - 16 * 31, kFrames + 31);
}

Bytes randomBytes()
{
    std::mt19937 random(17);
    Bytes b(3000);
    for (uint8_t& byte : b)
        byte = static_cast<uint8_t>(random());
    b[0] = 0x5A;
    return b;
}

// A frame header whose payload the file does not hold, and nothing else.
Bytes noWholeFrame()
{
    Bytes b = test::makeInterruptedLiveRecording(blocksOf(2));
    b.resize(entries()[0].offset + 32 + 10);
    return b;
}

// What the user is told.
struct Told {
    std::vector<std::string> messages; // message boxes
    std::vector<std::string> reports;  // lines of the report box
    std::string status;                // the status line
};

struct Damage {
    const char* name;
    std::function<void(const fs::path&)> make;
    // FOLDER: channel 2's frames when it opens (0: it does not), the pictures
    // it must show, and what the user is told (the path is channel 2's file).
    int folderFrames;
    int pictures;
    std::function<Told(const std::string&)> folderTold;
    // FILE on the file alone.
    int fileFrames;
    std::function<Told(const std::string&)> fileTold;
};

std::function<void(const fs::path&)> bytesOf(std::function<Bytes()> make)
{
    return [make](const fs::path& p) { test::writeFile(p, make()); };
}

std::string damagedText(uint64_t bytes)
{
    return std::to_string(bytes) + DAMAGED_BYTES_TEXT;
}

std::vector<Damage> damages()
{
    const auto e = entries();
    const uint64_t sixth = e[7].offset - e[6].offset;
    const uint64_t first = e[1].offset; // the VolPrefix at 0 and frame 0
    const auto nothing = [](const std::string&) { return Told{}; };
    const auto noIndexThen = [](const char* status) {
        return [status](const std::string&) { return Told{{NOT_EXISTS_INDEX_TEXT}, {}, status}; };
    };
    const auto notIndexed = [](const char* why) {
        return [why](const std::string& p) { return Told{{}, {p + " not indexed: " + why}, ""}; };
    };
    const auto fileNotIndexed = [](const char* why) {
        return [why](const std::string& p) {
            return Told{{NOT_EXISTS_INDEX_TEXT}, {p + " not indexed: " + why}, INDEX_FAIL_TEXT};
        };
    };
    const auto indexSuccess = [](uint64_t damaged) {
        return [damaged](const std::string&) {
            return Told{{NOT_EXISTS_INDEX_TEXT},
                        {},
                        std::string(INDEX_SUCCESS_TEXT) + " " + damagedText(damaged) + "."};
        };
    };
    const auto inFolder = [](uint64_t damaged) {
        return [damaged](const std::string&) {
            return Told{{}, {}, damagedText(damaged) + " in 02.H264"};
        };
    };
    const auto cannotOpen = [](const char* what) {
        return [what](const std::string& p) { return Told{{p + what}, {}, ""}; };
    };
    return {
        // The file cannot take an index (data beyond 4 GiB): it plays from
        // the table built in memory, and the user is told so.
        {"sparse 64 GiB file whose trailer claims 2^32 - 1 entries", writeSparseGiant, kFrames,
         kFrames, [](const std::string& p) { return Told{{}, {p + INDEX_NOT_SAVED_TEXT}, ""}; },
         kFrames,
         [](const std::string& p) {
             return Told{{NOT_EXISTS_INDEX_TEXT}, {p + INDEX_NOT_SAVED_TEXT}, INDEX_NOT_SAVED_STATUS};
         }},
        {"damaged first VolPrefix", bytesOf(damagedFirstVolPrefix), kFrames, kFrames,
         inFolder(VolPrefix::SIZE), kFrames, indexSuccess(VolPrefix::SIZE)},
        // Read as headerless: the damaged header is passed over.
        {"damaged header magic of a download", bytesOf(downloadWithDamagedMagic), kFrames,
         kFrames, inFolder(1024), kFrames, indexSuccess(1024)},
        // The refused trailer is not trusted: all frames, a new index over them.
        {"trailer data length lowered to 16384", bytesOf(dataLengthLowered), kFrames, kFrames,
         nothing, kFrames, noIndexThen(INDEX_SUCCESS_TEXT)},
        {"trailer data length and count changed to fit the file's length",
         bytesOf(consistentLie), kFrames, kFrames, nothing, kFrames,
         noIndexThen(INDEX_SUCCESS_TEXT)},
        {"index entry pointing outside the data",
         bytesOf([e] { return indexedWithEntry(3, 0x7FFFFFF0, e[3].length); }), kFrames, kFrames,
         nothing, kFrames, noIndexThen(INDEX_SUCCESS_TEXT)},
        // Accepted (inside the data, in order); that frame does not decode.
        {"index entry pointing inside the data at no frame",
         bytesOf([e] { return indexedWithEntry(3, e[3].offset + 5, e[3].length - 5); }), kFrames,
         kFrames - 1, nothing, kFrames, [](const std::string&) { return Told{}; }},
        {"damaged sync word mid-file", bytesOf(damagedSync), kFrames - 1, kFrames - 1,
         inFolder(sixth), kFrames - 1, indexSuccess(sixth)},
        // Frames 1 to 4 lose their key frame: pictures from frame 5 on.
        {"first frame declaring a 1 MiB payload", bytesOf(firstFrameOfOneMebibyte), kFrames - 1,
         kFrames - 5,
         inFolder(first), kFrames - 1, indexSuccess(first)},
        {"zero-length file", bytesOf([] { return Bytes{}; }), 0, 0,
         notIndexed("not a recording"), 0, fileNotIndexed("not a recording")},
        {"random bytes", bytesOf(randomBytes), 0, 0, notIndexed("not a recording"), 0,
         fileNotIndexed("not a recording")},
        {"a frame header without its payload", bytesOf(noWholeFrame), 0, 0,
         notIndexed("not one whole frame in it"), 0,
         fileNotIndexed("not one whole frame in it")},
        {"text file", bytesOf([] {
             const std::string text = "Not a recording: a note that was named 02.H264.\n";
             Bytes b;
             for (int i = 0; i < 100; ++i)
                 b.insert(b.end(), text.begin(), text.end());
             return b;
         }),
         0, 0, notIndexed("not a recording"), 0, fileNotIndexed("not a recording")},
        {"a folder of the channel file's name",
         [](const fs::path& p) { fs::create_directory(p); }, 0, 0,
         cannotOpen(" is a folder, not a recording file."), 0,
         cannotOpen(" is a folder, not a recording file.")},
        {"a named pipe of the channel file's name",
         [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }, 0, 0,
         cannotOpen(" is not a regular file."), 0, cannotOpen(" is not a regular file.")},
    };
}

class DamagedFiles : public OpenTest {
protected:
    // Plays what is open and waits until channel `ch` has shown `pictures`
    // pictures of its own, and presented its last frame.
    void expectPlays(int ch, int frames, int pictures)
    {
        SCOPED_TRACE("channel " + std::to_string(ch));
        ASSERT_EQ(m_engine->FrameCount(ch), frames);
        ASSERT_TRUE(test::waitFor([&] {
            return m_sinks[ch].puts() >= pictures && m_sinks[ch].shownCount() >= size_t(frames);
        })) << m_sinks[ch].puts()
            << " pictures, " << m_sinks[ch].shownCount() << " shown";
        const test::YuvPicture expected = test::makeChannelPicture(ch - 1, 64, 48);
        for (const auto& shown : m_sinks[ch].shown()) {
            if (shown.hasPicture) {
                ASSERT_TRUE(shown.picture == expected);
            }
        }
    }

    void clearSinks()
    {
        for (auto& sink : m_sinks)
            sink.clear();
    }
};

void expectTold(const Told& told, const std::vector<std::string>& messages,
                const std::vector<std::string>& reports, const std::string& status)
{
    EXPECT_EQ(messages, told.messages);
    EXPECT_EQ(reports, told.reports);
    EXPECT_EQ(status, told.status);
}

TEST_F(DamagedFiles, FolderOpensTheGoodChannelsBesideADamagedOne)
{
    for (const Damage& d : damages()) {
        SCOPED_TRACE(d.name);
        test::TempDir folder;
        test::makeLiveRecording(blocksOf(1), folder / "01.H264");
        test::makeInterruptedLiveRecording(blocksOf(3), folder / "03.H264");
        const fs::path damaged = folder / "02.H264";
        d.make(damaged);
        ASSERT_FALSE(HasFailure());

        const FolderOutcome out = openFolder(folder.path());
        ASSERT_FALSE(out.aborted);
        const std::vector<int> opened =
            d.folderFrames ? std::vector<int>{1, 2, 3} : std::vector<int>{1, 3};
        EXPECT_EQ(out.opened, opened);
        EXPECT_EQ(out.lastChannel, 3);
        EXPECT_FALSE(out.oneChannelLayout);
        expectTold(d.folderTold(damaged.string()), out.messages, out.reports, out.status);

        clearSinks();
        ASSERT_TRUE(m_engine->Play());
        expectPlays(1, kFrames, kFrames);
        expectPlays(3, kFrames, kFrames);
        if (d.folderFrames)
            expectPlays(2, d.folderFrames, d.pictures);
        ASSERT_TRUE(m_engine->Stop());

        // Opened again, the folder finds one consistent index in every file.
        const FolderOutcome again = openFolder(folder.path());
        EXPECT_EQ(again.opened, opened);
        if (d.folderFrames) {
            EXPECT_EQ(m_engine->FrameCount(2), d.folderFrames);
        }
        EXPECT_TRUE(again.status.empty()) << again.status;
    }
}

TEST_F(DamagedFiles, FileOnADamagedFileSaysWhatHappened)
{
    for (const Damage& d : damages()) {
        SCOPED_TRACE(d.name);
        test::TempDir folder;
        const fs::path damaged = folder / "02.H264";
        d.make(damaged);
        ASSERT_FALSE(HasFailure());

        const FileOutcome out = openFile(damaged);
        EXPECT_EQ(out.opened, d.fileFrames > 0);
        expectTold(d.fileTold(damaged.string()), out.messages, out.reports, out.status);
        if (out.opened) {
            EXPECT_EQ(out.frameCount, d.fileFrames);
        }
    }
}

TEST_F(DamagedFiles, ADownloadWhoseMagicIsDamagedIsStillRenamedAndIndexed)
{
    const std::string download = std::string("02") + DOWNLOAD_SUFFIX;
    {
        SCOPED_TRACE("FOLDER");
        test::TempDir folder;
        test::makeLiveRecording(blocksOf(1), folder / "01.H264");
        test::writeFile(folder / download, downloadWithDamagedMagic());
        FolderStart start;
        const FolderOutcome out = openFolder(folder.path(), &start);
        ASSERT_EQ(start.names.renamed.size(), 1u);
        EXPECT_EQ(start.names.renamed[0].to, folder / "02.H264");
        EXPECT_TRUE(start.names.skipped.empty());
        EXPECT_EQ(out.opened, (std::vector<int>{1, 2}));
        EXPECT_EQ(out.status, damagedText(1024) + " in 02.H264");
        EXPECT_EQ(m_engine->FrameCount(2), kFrames);
        CMPEG4FileIdx written;
        EXPECT_EQ(written.Load(folder / "02.H264"), IndexLoadResult::Loaded);
        EXPECT_EQ(written.GetFrameCount(), std::size_t(kFrames));
    }
    {
        SCOPED_TRACE("FILE");
        test::TempDir folder;
        const fs::path file = folder / download;
        test::writeFile(file, downloadWithDamagedMagic());
        const FileOutcome out = openFile(file);
        EXPECT_EQ(out.messages,
                  (std::vector<std::string>{NOT_EXISTS_INDEX_TEXT,
                                            file.string() + RENAME_ARROW +
                                                (folder / "02.H264").string() + RENAME_DONE}));
        EXPECT_TRUE(out.opened);
        EXPECT_EQ(out.frameCount, kFrames);
        EXPECT_EQ(out.videoPath, folder / "02.H264");
        EXPECT_EQ(out.status,
                  std::string(INDEX_SUCCESS_TEXT) + " " + damagedText(1024) + ".");
    }
    {
        SCOPED_TRACE("random bytes named as a download");
        test::TempDir folder;
        const fs::path file = folder / download;
        test::writeFile(file, randomBytes());
        const FileOutcome out = openFile(file);
        EXPECT_FALSE(out.opened);
        EXPECT_EQ(out.reports,
                  std::vector<std::string>{file.string() + " not indexed: not a recording"});
        EXPECT_TRUE(fs::exists(file)) << "not renamed";
    }
}

TEST_F(DamagedFiles, RecordingCutAtAnyByteIsIndexedAndPlaysEveryWholeFrame)
{
    // The viewer killed while recording: the block in flight is torn at an
    // arbitrary byte and no index was appended.
    const auto blocks = blocksOf(1);
    const Bytes whole = test::makeInterruptedLiveRecording(blocks);
    const auto frames = test::indexEntriesOf(blocks, 0);
    std::mt19937 random(1);
    std::vector<std::size_t> cuts = {frames[5].offset - 1, frames[5].offset + 3,
                                     frames[7].offset + 40};
    for (int i = 0; i < 4; ++i)
        cuts.push_back(frames[1].offset + random() % (whole.size() - frames[1].offset));
    for (const std::size_t cut : cuts) {
        SCOPED_TRACE("cut at " + std::to_string(cut));
        test::TempDir folder;
        test::writeFile(folder / "01.H264", Bytes(whole.begin(), whole.begin() + long(cut)));
        test::makeLiveRecording(blocksOf(2), folder / "02.H264");
        int complete = 0;
        for (const auto& f : frames)
            complete += f.offset + 32 + f.length <= cut ? 1 : 0;

        const FolderOutcome out = openFolder(folder.path());
        EXPECT_EQ(out.opened, (std::vector<int>{1, 2}));
        EXPECT_TRUE(out.messages.empty());
        clearSinks();
        ASSERT_TRUE(m_engine->Play());
        expectPlays(1, complete, complete);
        expectPlays(2, kFrames, kFrames);
        ASSERT_TRUE(m_engine->Stop());
    }
}

} // namespace
} // namespace dvr::player
