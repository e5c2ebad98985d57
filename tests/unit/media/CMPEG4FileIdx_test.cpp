// The frame index: file scans, the appended index, Load's checks and the block
// scan, on channel files and blocks laid out by hand in the tests.

#include "media/CMPEG4FileIdx.h"
#include "media/VolPrefix.h"
#include "tests/fixtures/ExternalTool.h"
#include "tests/fixtures/RecordingFileBuilder.h"
#include "tests/fixtures/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <unistd.h>
#include <sstream>
#include <sys/resource.h>
#include <thread>

using dvr::IndexLoadResult;
using dvr::test::RecordingFileBuilder;
using dvr::test::TestFrame;
using Frames = std::vector<RecordingFileBuilder::Frame>;
using Bytes = std::vector<uint8_t>;

namespace {

// Last field of the trailer, stored low byte first as 13 43 99 0A. The Python reader below has its
// own copy of the number, so the two must change together.
constexpr uint32_t INDEX_MAGIC = 0x0A994313;

void appendLE32(Bytes& out, uint32_t v)
{
    // Shifts the lowest byte out first whatever the host's byte order: 1024 becomes 00 04 00 00.
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// Blocks as the recorder sends them: a VolPrefix, then frames of assorted sizes
// and all four frame types.
void addBlocks(RecordingFileBuilder& b, int blocks, const std::vector<uint32_t>& lengths)
{
    // Runs on across the blocks instead of restarting, so with six lengths the second block begins
    // with type 2 and a given length meets different types.
    uint32_t type = 0;
    for (int k = 0; k < blocks; ++k) {
        b.addVolPrefix();
        for (uint32_t length : lengths) {
            TestFrame f;
            f.payloadLength = length;
            f.frameType = type++ % 4;
            b.addFrame(f);
        }
    }
}

// Payload lengths of one block. They include an empty payload and a single byte, and with three
// blocks they give 18 frames.
const std::vector<uint32_t> SIZES = {5000, 0, 1, 100, 20000, 37};

// The variant with a 1024-byte file header, so the first VolPrefix stands at 1024 and the first
// frame at 1054.
RecordingFileBuilder download()
{
    RecordingFileBuilder b(true);
    addBlocks(b, 3, SIZES);
    return b;
}

// The same blocks without a file header: the VolPrefix is at 0 and the first frame at 30.
RecordingFileBuilder liveRecording()
{
    RecordingFileBuilder b(false);
    addBlocks(b, 3, SIZES);
    return b;
}

// The index bytes a correct writer appends to `data`, laid out by hand.
Bytes withIndexByHand(const Bytes& data, const Frames& frames)
{
    // Layout: the data, one zero gap byte, 16 bytes per frame (flags, offset, payload length, a
    // zero), then 12 bytes of trailer (data length, count, magic). For 18 frames that adds 1 + 288
    // + 12 = 301 bytes. Offsets and data length are 32-bit fields, so the data must stay below 4
    // GiB.
    Bytes out = data;
    out.push_back(0);
    for (const auto& f : frames) {
        appendLE32(out, f.keyFrame ? 1 : 0);
        appendLE32(out, f.offset);
        appendLE32(out, f.length);
        appendLE32(out, 0);
    }
    appendLE32(out, static_cast<uint32_t>(data.size()));
    appendLE32(out, static_cast<uint32_t>(frames.size()));
    appendLE32(out, INDEX_MAGIC);
    return out;
}

// n must not exceed frames.size(): nothing checks it, and the end iterator would run past the
// vector.
Frames firstFrames(const Frames& frames, std::size_t n)
{
    return Frames(frames.begin(), frames.begin() + static_cast<long>(n));
}

// Frames wholly inside the first `length` bytes.
Frames framesWithin(const Frames& frames, std::size_t length)
{
    Frames kept;
    for (const auto& f : frames) {
        // The offset names the start of the 32-byte frame header and the length counts the payload
        // alone, so a frame at 1054 with 10 bytes ends at 1096. A frame that ends exactly at the
        // cut still counts.
        if (f.offset + 32u + f.length <= length)
            kept.push_back(f);
    }
    return kept;
}

void expectEntries(const CMPEG4FileIdx& idx, const Frames& frames, const std::string& what)
{
    // Stops this helper before the loop if the counts differ, since the loop takes its range from
    // the expected frames. It does not stop the calling test, which goes on with its next check.
    ASSERT_EQ(idx.GetFrameCount(), frames.size()) << what;
    for (std::size_t i = 0; i < frames.size(); ++i) {
        EXPECT_EQ(idx.GetFrameOffset(i), frames[i].offset) << what << " entry " << i;
        EXPECT_EQ(idx.GetFrameLength(i), frames[i].length) << what << " entry " << i;
        EXPECT_EQ(idx.IsKeyFrame(i), frames[i].keyFrame) << what << " entry " << i;
    }
}

// Python's reading of an indexed file: the gap byte, every entry (checked to
// point at FF FF inside the data) and the trailer.
const char* READ_INDEX_PY = R"(
import struct, sys
data = open(sys.argv[1], 'rb').read()
dl, count, magic = struct.unpack_from('<III', data, len(data) - 12)
assert magic == 0x0A994313, hex(magic)
assert len(data) == dl + 1 + 16 * count + 12, (len(data), dl, count)
print('gap', data[dl])
for i in range(count):
    flags, offset, length, reserved = struct.unpack_from('<IIII', data, dl + 1 + 16 * i)
    assert data[offset:offset + 2] == b'\xff\xff', offset
    assert offset + 32 + length <= dl, (offset, length)
    print(flags, offset, length, reserved)
print('trailer', dl, count)
)";

// Has to match the script's print calls character for character. The first frame of the download,
// for example, reads "1 1054 5000 0".
std::string pythonView(const Frames& frames, std::size_t dataLength)
{
    std::ostringstream s;
    s << "gap 0\n";
    for (const auto& f : frames)
        s << (f.keyFrame ? 1 : 0) << " " << f.offset << " " << f.length << " 0\n";
    s << "trailer " << dataLength << " " << frames.size() << "\n";
    return s.str();
}

// Gives a test its own temporary folder, since GoogleTest builds a new fixture object for each
// test; two tests can therefore both use 04.H264. Within one test, write() is called again with
// the same name, and the new bytes must replace the old file together with any index appended to
// it.
class FrameIndexFile : public ::testing::Test {
protected:
    std::filesystem::path write(const std::string& name, const Bytes& bytes)
    {
        const auto path = m_dir / name;
        dvr::test::writeFile(path, bytes);
        return path;
    }

    dvr::test::TempDir m_dir;
};

} // namespace

// Takes both file variants through the whole chain: a plain scan, a scan that appends, a byte
// comparison, Python as an independent reader, and finally Load. Each step uses a new index
// object, so no table can carry over from the step before.
TEST_F(FrameIndexFile, ScanAppendAndLoadRoundTrip)
{
    struct Variant {
        const char* name;
        RecordingFileBuilder file;
    };
    const Variant variants[] = {{"download", download()}, {"live recording", liveRecording()}};
    for (const Variant& v : variants) {
        const Bytes& data = v.file.bytes();
        const auto path = write("01.H264", data);

        CMPEG4FileIdx scanned;
        ASSERT_EQ(scanned.Build(path), 1) << v.name;
        expectEntries(scanned, v.file.frames(), v.name);
        // Build must leave the file untouched, as the appending step after it starts from the same
        // data.
        EXPECT_EQ(dvr::test::readFile(path), data) << v.name << ": Build changes nothing";
        EXPECT_EQ(scanned.GetLastHeader().payloadLength(), v.file.frames().back().length);

        CMPEG4FileIdx appended;
        ASSERT_EQ(appended.BuildAndAppend(path), 1) << v.name;
        const Bytes written = dvr::test::readFile(path);
        EXPECT_EQ(written.size(), data.size() + 1 + 16 * v.file.frames().size() + 12) << v.name;
        EXPECT_EQ(written, withIndexByHand(data, v.file.frames())) << v.name;

        const auto python =
            dvr::test::runPython(m_dir.path(), "read_index.py", READ_INDEX_PY, {path.string()});
        ASSERT_EQ(python.exitCode, 0) << python.output;
        EXPECT_EQ(python.output, pythonView(v.file.frames(), data.size())) << v.name;

        CMPEG4FileIdx loaded;
        ASSERT_EQ(loaded.Load(path), IndexLoadResult::Loaded) << v.name;
        expectEntries(loaded, v.file.frames(), v.name);
        EXPECT_EQ(loaded.GetEntries().size(), scanned.GetEntries().size());
    }
}

// The boundary between a file with nothing in it and one with frames: exactly 1024 header bytes
// are a valid recording with no frames, and the result is an index of 13 bytes, the gap byte and
// the trailer.
TEST_F(FrameIndexFile, FileOfExactlyTheHeaderGetsAnEmptyIndex)
{
    const auto path = write("02.H264", RecordingFileBuilder(true).bytes());
    CMPEG4FileIdx idx;
    EXPECT_EQ(idx.Load(path), IndexLoadResult::NoIndex);
    ASSERT_EQ(idx.Build(path), 1);
    EXPECT_EQ(idx.GetFrameCount(), 0u);
    // With no frame to report, progress must still arrive at the end of the file.
    EXPECT_EQ(idx.GetProgress(), 1024u);
    ASSERT_EQ(idx.BuildAndAppend(path), 1);

    Bytes expected(1024, 0);
    std::fill_n(expected.begin(), 4, uint8_t{0xD4});
    expected.push_back(0);
    appendLE32(expected, 1024);
    appendLE32(expected, 0);
    appendLE32(expected, INDEX_MAGIC);
    EXPECT_EQ(dvr::test::readFile(path), expected);
    EXPECT_EQ(idx.Load(path), IndexLoadResult::Loaded);
    EXPECT_EQ(idx.GetFrameCount(), 0u);
}

TEST_F(FrameIndexFile, DamagedAndUnusualFiles)
{
    // One damaged or odd file with the frames that must survive and the exact number of bytes the
    // scan passes over. Checking the byte count as well catches a scan that finds the right frames
    // but resumes at the wrong place.
    struct Case {
        std::string name;
        Bytes bytes;
        Frames expected;
        uint64_t skipped; // damaged bytes the scan passes over
    };
    std::vector<Case> cases;
    const RecordingFileBuilder dl = download();
    const RecordingFileBuilder live = liveRecording();
    const Frames& all = dl.frames();
    const std::size_t n = all.size();
    const uint64_t lastAt = all.back().offset;

    cases.push_back({"zero-length file", {}, {}, 0});
    {
        // 500 bytes still begin with the D4 magic. No byte counts as skipped, and the file later
        // gets an empty index.
        Bytes b = dl.bytes();
        b.resize(500);
        cases.push_back({"shorter than the file header", b, {}, 0});
    }
    {
        Bytes b = dl.bytes();
        // The last frame has 32 + 37 bytes; with 10 gone, the remaining 59 count as skipped.
        b.resize(b.size() - 10);
        cases.push_back({"download cut inside the last payload", b, firstFrames(all, n - 1),
                         b.size() - lastAt});
    }
    {
        Bytes b = dl.bytes();
        // Leaves 20 of the 32 header bytes, too few to read a length from, so just those 20 are
        // skipped.
        b.resize(all.back().offset + 20);
        cases.push_back({"download cut inside the last frame header", b, firstFrames(all, n - 1),
                         20});
    }
    {
        Bytes b = live.bytes();
        b.resize(b.size() - 1);
        cases.push_back({"live recording cut off before its index", b,
                         firstFrames(live.frames(), n - 1),
                         b.size() - live.frames().back().offset});
    }
    {
        RecordingFileBuilder b = liveRecording();
        // This VolPrefix is intact, but no frame follows it, so its 30 bytes count as skipped.
        b.addVolPrefix();
        cases.push_back({"live recording ending in a lone VolPrefix", b.bytes(), b.frames(), 30});
    }
    {
        Bytes b = dl.bytes();
        // The last frame's end is not followed by a valid header, so the scan gives that frame up
        // too: 69 bytes of frame and 64 of garbage make 133 skipped.
        b.insert(b.end(), 64, 0x11);
        cases.push_back({"garbage after the frames costs the last one", b,
                         firstFrames(all, n - 1), b.size() - lastAt});
    }
    {
        RecordingFileBuilder b(true);
        // There is no earlier frame to give up here, so the 40 bytes of garbage are the whole
        // loss.
        b.addBytes(Bytes(40, 0x22));
        TestFrame f;
        f.payloadLength = 10;
        b.addFrame(f);
        cases.push_back({"garbage at the first position", b.bytes(), b.frames(), 40});
    }
    {
        RecordingFileBuilder b(true);
        addBlocks(b, 1, {10, 20});
        b.addVolPrefix();
        b.addVolPrefix();
        addBlocks(b, 1, {30});
        // Three in a row: the block's own and the two added.
        cases.push_back({"VolPrefix blocks in a row", b.bytes(), b.frames(), 2 * VolPrefix::SIZE});
    }
    {
        // Read as headerless: the header is damage up to the first frame.
        Bytes b = dl.bytes();
        std::fill_n(b.begin(), 4, uint8_t{0});
        cases.push_back({"header with damaged magic", b, all, 1024});
    }
    {
        Bytes b = live.bytes();
        b[2] = 0x7E;
        cases.push_back({"live recording whose first VolPrefix is damaged", b, live.frames(),
                         VolPrefix::SIZE});
    }
    {
        // The first frame's sync and its VolPrefix: the scan finds the second.
        Bytes b = live.bytes();
        // Byte 3 spoils the VolPrefix and byte 30 the sync of the first frame. The second frame
        // follows in the same block with no VolPrefix of its own, at 30 + 32 + 5000 = 5062, and
        // everything before it is skipped.
        b[3] = 0x7E;
        b[VolPrefix::SIZE] = 0x12;
        cases.push_back({"live recording whose first frame is damaged",
                         b, Frames(live.frames().begin() + 1, live.frames().end()),
                         live.frames()[1].offset});
    }
    {
        Bytes b(5000);
        // The text has 29 characters with its newline, so the remainder never reaches the
        // terminating zero.
        for (std::size_t i = 0; i < b.size(); ++i)
            b[i] = static_cast<uint8_t>("a text file, not a recording\n"[i % 29]);
        cases.push_back({"text file", b, {}, b.size()});
    }
    {
        RecordingFileBuilder b(true);
        TestFrame f;
        // Declares 1,048,575 bytes where 100 follow. The frame is refused, and its 32 header bytes
        // count as skipped along with the 100.
        f.payloadLength = 0xFFFFF;
        Bytes header = dvr::test::frameHeaderBytes(f);
        b.addBytes(header);
        b.addBytes(Bytes(100, 0));
        cases.push_back({"frame longer than the file", b.bytes(), {}, 132});
    }
    {
        // A frame may stand at offset 0 with no VolPrefix before it; the second one is then at 36.
        RecordingFileBuilder b(false);
        TestFrame f;
        f.payloadLength = 4;
        b.addFrame(f);
        b.addFrame(f);
        cases.push_back({"headerless file starting with a frame", b.bytes(), b.frames(), 0});
    }

    for (const Case& c : cases) {
        const auto path = write("03.H264", c.bytes);
        CMPEG4FileIdx idx;
        // None of these files ends in the index magic, so Load has to answer NoIndex, not
        // BadIndex, however damaged the data is.
        EXPECT_EQ(idx.Load(path), IndexLoadResult::NoIndex) << c.name;
        ASSERT_EQ(idx.Build(path), 1) << c.name;
        expectEntries(idx, c.expected, c.name);
        EXPECT_EQ(idx.GetSkippedBytes(), c.skipped) << c.name;
        EXPECT_EQ(idx.GetFileLength(), c.bytes.size()) << c.name;
        EXPECT_EQ(idx.GetProgress(), c.bytes.size()) << c.name;
        // Data without a whole frame keeps no index, nor does a file without
        // header or frame; any other file gets one that Load accepts.
        const bool header = c.bytes.size() >= 4 && c.bytes[0] == 0xD4 && c.bytes[3] == 0xD4;
        // A file is indexed if it has a frame, or if it starts with the magic and nothing was
        // skipped. The 500-byte file passes by the second rule. The frame longer than the file has
        // the magic too, but its 132 skipped bytes rule it out.
        const bool indexed = !c.expected.empty() || (c.skipped == 0 && header);
        ASSERT_EQ(idx.BuildAndAppend(path), indexed ? 1 : 0) << c.name;
        CMPEG4FileIdx loaded;
        if (!indexed) {
            // A refused append must not leave even the gap byte behind.
            EXPECT_EQ(dvr::test::readFile(path), c.bytes) << c.name;
            continue;
        }
        ASSERT_EQ(loaded.Load(path), IndexLoadResult::Loaded) << c.name;
        expectEntries(loaded, c.expected, c.name + " (loaded)");
    }
}

TEST_F(FrameIndexFile, DamagedFrameCostsThatFrameAlone)
{
    // Ten frames behind a file header; each case damages frame 4 (index 3).
    RecordingFileBuilder b(true);
    addBlocks(b, 2, {300, 0, 5000, 77, 12});
    const Frames& all = b.frames();
    const Frames withoutFourth = [&] {
        Frames f = all;
        f.erase(f.begin() + 3);
        return f;
    }();
    // The distance to the next frame in the same block: 32 header bytes and 77 of payload, 109 in
    // all. The frame before the damage must not be lost with it.
    const uint64_t fourthBytes = all[4].offset - all[3].offset;
    // Overwrites bytes in a copy without changing the file's length, so the offsets of the other
    // frames stay valid. The payload length starts at byte 4 of the header, low byte first;
    // writing 78 there replaces the 77, and the declared end then falls one byte into the
    // following frame.
    auto patched = [&](std::size_t at, std::initializer_list<uint8_t> bytes) {
        Bytes out = b.bytes();
        std::copy(bytes.begin(), bytes.end(), out.begin() + static_cast<long>(at));
        return out;
    };
    struct Case {
        const char* name;
        Bytes bytes;
    };
    const Case cases[] = {
        {"damaged sync word", patched(all[3].offset, {0xFF, 0x7F})},
        // Length 0xFFFFF: 1 MiB that the file does not hold.
        {"payload of 1 MiB declared", patched(all[3].offset + 4, {0xFF, 0xFF, 0x0F})},
        // A length that lands inside the next payload.
        {"payload one byte longer", patched(all[3].offset + 4, {78})},
    };
    for (const Case& c : cases) {
        const auto path = write("04.H264", c.bytes);
        CMPEG4FileIdx idx;
        ASSERT_EQ(idx.Build(path), 1) << c.name;
        expectEntries(idx, withoutFourth, c.name);
        EXPECT_EQ(idx.GetSkippedBytes(), fourthBytes) << c.name;
        ASSERT_EQ(idx.BuildAndAppend(path), 1) << c.name;
        CMPEG4FileIdx loaded;
        ASSERT_EQ(loaded.Load(path), IndexLoadResult::Loaded) << c.name;
        expectEntries(loaded, withoutFourth, std::string(c.name) + " (loaded)");
    }

    // The first frame declares 1 MiB in a file longer than that: the frames
    // behind it are found all the same.
    RecordingFileBuilder big(true);
    // The whole file has about 1.2 million bytes, so the first frame's false end at 1054 + 32 +
    // 1,048,575 still lies inside it. A check against the file length alone would accept that
    // frame and lose those it covers.
    addBlocks(big, 1, {1000});
    for (int i = 0; i < 40; ++i)
        addBlocks(big, 1, {30000, 10});
    Bytes bytes = big.bytes();
    bytes[big.frames()[0].offset + 4] = 0xFF;
    bytes[big.frames()[0].offset + 5] = 0xFF;
    bytes[big.frames()[0].offset + 6] = 0x0F;
    CMPEG4FileIdx idx;
    ASSERT_EQ(idx.Build(write("05.H264", bytes)), 1);
    expectEntries(idx, Frames(big.frames().begin() + 1, big.frames().end()), "first frame 1 MiB");
    // Up to the VolPrefix in front of the next frame.
    EXPECT_EQ(idx.GetSkippedBytes(), big.frames()[1].offset - VolPrefix::SIZE - 1024u);
}

TEST_F(FrameIndexFile, RefusedIndexIsRebuiltWithoutReadingItAsFrames)
{
    // A refused trailer is not trusted: every frame is found, the old index is
    // not read as frames, and the index appended covers all of them.
    const RecordingFileBuilder live = liveRecording();
    const Bytes good = withIndexByHand(live.bytes(), live.frames());
    const std::size_t trailerAt = good.size() - 12;
    // Rewrites the first two trailer fields and leaves the magic alone, so Load recognises an
    // index and has to refuse it for its contents.
    const auto patched = [&](uint32_t dataLength, uint32_t count) {
        Bytes b = good;
        for (int i = 0; i < 4; ++i) {
            b[trailerAt + i] = static_cast<uint8_t>(dataLength >> (8 * i));
            b[trailerAt + 4 + i] = static_cast<uint8_t>(count >> (8 * i));
        }
        return b;
    };
    const auto dataLength = static_cast<uint32_t>(live.bytes().size());
    const auto count = static_cast<uint32_t>(live.frames().size());
    struct Case {
        const char* name;
        Bytes bytes;
    };
    // In the third case the sum of data, gap, entries and trailer still equals the file length,
    // because 5 * 16 bytes move from data to entries. The length check cannot catch that one; it
    // takes a look at the entries.
    const Case cases[] = {
        {"one entry more than the index holds", patched(dataLength, count + 1)},
        {"data length lowered to 16384", patched(16384, count)},
        // The file's length still fits: 5 entries more, 80 bytes less data.
        {"data length and count lowered and raised together",
         patched(dataLength - 5 * 16, count + 5)},
        {"count lowered", patched(dataLength, count - 7)},
    };
    for (const Case& c : cases) {
        const auto path = write("06.H264", c.bytes);
        CMPEG4FileIdx idx;
        ASSERT_EQ(idx.Load(path), IndexLoadResult::BadIndex) << c.name;
        // The new index goes behind the old one, which stays in the file.
        ASSERT_EQ(idx.BuildAndAppend(path), 1) << c.name;
        expectEntries(idx, live.frames(), std::string(c.name) + " (scan)");
        EXPECT_EQ(idx.GetSkippedBytes(), 0u) << c.name << ": the old index is no damaged data";

        CMPEG4FileIdx loaded;
        ASSERT_EQ(loaded.Load(path), IndexLoadResult::Loaded) << c.name;
        expectEntries(loaded, live.frames(), std::string(c.name) + " (loaded)");
        // One consistent index at the end; its data is everything before it.
        const auto python =
            dvr::test::runPython(m_dir.path(), "read_index.py", READ_INDEX_PY, {path.string()});
        ASSERT_EQ(python.exitCode, 0) << c.name << python.output;
        // The data length in the new trailer is the whole old file, including the 301 bytes of the
        // refused index.
        EXPECT_EQ(python.output, pythonView(live.frames(), c.bytes.size())) << c.name;
    }
}

TEST_F(FrameIndexFile, GiantTrailerOfASparseFileIsRefusedWithoutAllocating)
{
    // 64 GiB of apparent length, a few KiB on disk: frames, then a hole, then
    // a trailer whose count (2^32 - 1) fits the file's length exactly.
    const RecordingFileBuilder live = liveRecording();
    const uint64_t dataLength = live.bytes().size();
    const uint64_t count = 0xFFFFFFFFull;
    // The trailer's lengths add up to the file's length, so that check passes and the count has to
    // be refused by another one before a table is allocated for it.
    const uint64_t length = dataLength + 1 + 16 * count + 12;
    const auto path = write("07.H264", live.bytes());
    {
        std::FILE* f = std::fopen(path.c_str(), "r+b");
        ASSERT_NE(f, nullptr);
        // Extending a file this way leaves a hole that reads as zeros and takes next to no disk
        // space.
        ASSERT_EQ(::ftruncate(fileno(f), static_cast<off_t>(length)), 0);
        Bytes trailer;
        appendLE32(trailer, static_cast<uint32_t>(dataLength));
        appendLE32(trailer, static_cast<uint32_t>(count));
        appendLE32(trailer, INDEX_MAGIC);
        // Written through the descriptor at a fixed position. Nothing has gone through the
        // stream's own buffer, so the two cannot get in each other's way.
        ASSERT_EQ(::pwrite(fileno(f), trailer.data(), trailer.size(),
                           static_cast<off_t>(length - 12)),
                  12);
        std::fclose(f);
    }
    ASSERT_EQ(std::filesystem::file_size(path), length);

    CMPEG4FileIdx idx;
    EXPECT_EQ(idx.Load(path), IndexLoadResult::BadIndex);
    EXPECT_EQ(idx.GetFrameCount(), 0u);
    // The scan reads the frames before the claimed index, nothing of the hole.
    ASSERT_EQ(idx.Build(path), 1);
    expectEntries(idx, live.frames(), "scan of the sparse file");
    EXPECT_EQ(idx.GetSkippedBytes(), 0u);
    // An index cannot name data beyond 4 GiB: nothing is appended.
    EXPECT_EQ(idx.BuildAndAppend(path), 0);
    // The refused append must leave the length unchanged, with no stray gap byte at the end.
    EXPECT_EQ(std::filesystem::file_size(path), length);
}

// Pins the offset to the frame header behind the VolPrefix, 1024 + 30, and the length to the
// payload without its 32 header bytes.
TEST_F(FrameIndexFile, VolPrefixAt1024GivesFirstOffset1054)
{
    RecordingFileBuilder b(true);
    addBlocks(b, 1, {10});
    const auto path = write("04.H264", b.bytes());
    CMPEG4FileIdx idx;
    ASSERT_EQ(idx.Build(path), 1);
    ASSERT_EQ(idx.GetFrameCount(), 1u);
    EXPECT_EQ(idx.GetFrameOffset(0), 1054u);
    EXPECT_EQ(idx.GetFrameLength(0), 10u);
}

// Type 1 is the one type here that is not a key frame; 0, 2 and 3 are.
TEST_F(FrameIndexFile, KeyFrameFlagFromFrameTypeOnlyBitZeroWritten)
{
    RecordingFileBuilder b(true);
    b.addVolPrefix();
    for (uint32_t type = 0; type < 4; ++type) {
        TestFrame f;
        f.frameType = type;
        f.payloadLength = 8;
        b.addFrame(f);
    }
    const auto path = write("05.H264", b.bytes());
    CMPEG4FileIdx idx;
    ASSERT_EQ(idx.BuildAndAppend(path), 1);
    EXPECT_TRUE(idx.IsKeyFrame(0));
    EXPECT_FALSE(idx.IsKeyFrame(1));
    EXPECT_TRUE(idx.IsKeyFrame(2));
    EXPECT_TRUE(idx.IsKeyFrame(3));

    const Bytes written = dvr::test::readFile(path);
    // The entries start one byte behind the data, after the gap byte.
    const std::size_t entries = b.bytes().size() + 1;
    const uint8_t expectedFlags[] = {1, 0, 1, 1};
    for (std::size_t i = 0; i < 4; ++i) {
        const Bytes flags(written.begin() + static_cast<long>(entries + 16 * i),
                          written.begin() + static_cast<long>(entries + 16 * i + 4));
        // Compares all four bytes of the flags field, so the frame type itself (2 or 3) leaking
        // into it would fail.
        EXPECT_EQ(flags, (Bytes{expectedFlags[i], 0, 0, 0})) << "entry " << i;
    }
}

TEST_F(FrameIndexFile, EveryCutOfALiveRecordingKeepsTheWholeFramesBeforeIt)
{
    RecordingFileBuilder b(false);
    addBlocks(b, 2, {0, 3, 40, 1});
    const Bytes& data = b.bytes();
    // Runs from the empty file up to and including the whole recording, so both ends are covered.
    for (std::size_t cut = 0; cut <= data.size(); ++cut) {
        const Bytes piece(data.begin(), data.begin() + static_cast<long>(cut));
        const std::string what = "cut at " + std::to_string(cut);
        // A frame is expected from the cut at which its last byte is in the file. A later cut
        // through the next header or payload must not take it away again, unlike garbage in the
        // same place.
        const Frames expected = framesWithin(b.frames(), cut);

        const auto path = write("06.H264", piece);
        CMPEG4FileIdx fromFile;
        ASSERT_EQ(fromFile.Build(path), 1) << what;
        expectEntries(fromFile, expected, what + " (file)");

        // The block scan on a buffer of exactly the block's size: the
        // sanitizer catches any read behind it.
        auto block = std::make_unique<uint8_t[]>(cut);
        std::copy(piece.begin(), piece.end(), block.get());
        CMPEG4FileIdx fromBlock;
        // Same expectation as for the file: a cut leaves the two scans in agreement, including the
        // cut at 0, which succeeds with no frames.
        ASSERT_EQ(fromBlock.BuildFromBuffer(block.get(), cut), 1) << what;
        expectEntries(fromBlock, expected, what + " (block)");
    }
}

TEST_F(FrameIndexFile, BadHeaderDropsTheLastEntryOnlyInTheFileScan)
{
    RecordingFileBuilder b(false);
    addBlocks(b, 1, {10, 20, 30});
    // Fifty bytes that form no header, right behind the last frame. The file scan then gives up
    // the frame of 30 bytes, while the block scan keeps it.
    b.addBytes(Bytes(50, 0x5A));
    const auto path = write("07.H264", b.bytes());

    CMPEG4FileIdx fromFile;
    ASSERT_EQ(fromFile.Build(path), 1);
    expectEntries(fromFile, firstFrames(b.frames(), 2), "file");

    CMPEG4FileIdx fromBlock;
    ASSERT_EQ(fromBlock.BuildFromBuffer(b.bytes().data(), b.bytes().size()), 1);
    expectEntries(fromBlock, b.frames(), "block");
    EXPECT_EQ(fromBlock.GetLastHeader().payloadLength(), 30u);

    // A new scan replaces the whole table.
    ASSERT_EQ(fromBlock.BuildFromBuffer(nullptr, 0), 1);
    EXPECT_EQ(fromBlock.GetFrameCount(), 0u);
}

TEST_F(FrameIndexFile, LoadAcceptsOnlyASelfConsistentIndex)
{
    const RecordingFileBuilder live = liveRecording();
    const Bytes good = withIndexByHand(live.bytes(), live.frames());
    const std::size_t dataLength = live.bytes().size();
    const std::size_t entries = dataLength + 1;
    const std::size_t trailer = good.size() - 12;
    // Takes the bytes by value, so the good index stays intact for the other cases, and calls can
    // be nested to change two fields.
    auto patch32 = [](Bytes b, std::size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            b[at + i] = static_cast<uint8_t>(v >> (8 * i));
        return b;
    };
    const auto count = static_cast<uint32_t>(live.frames().size());
    const uint32_t lastLength = live.frames().back().length;
    // 100 bytes of data and an index of 4 entries whose length fits the file:
    // four frames need at least 128 bytes.
    auto countBeyondData = [] {
        // Filled with 0xFF, so each entry's offset points at two FF bytes, like a real sync word.
        // The lengths add up as well (100 + 1 + 64 + 12 = 177), which leaves the space for four
        // frame headers as the reason to refuse it.
        Bytes b(100, 0xFF);
        b.push_back(0);
        for (uint32_t i = 0; i < 4; ++i) {
            appendLE32(b, 1);
            appendLE32(b, i * 25);
            appendLE32(b, 0);
            appendLE32(b, 0);
        }
        appendLE32(b, 100);
        appendLE32(b, 4);
        appendLE32(b, INDEX_MAGIC);
        return b;
    };

    struct Case {
        const char* name;
        Bytes bytes;
        IndexLoadResult expected;
    };
    // Within an entry the offset is at byte 4 and the length at byte 8, and entries are 16 bytes
    // apart. The offset near 4 GiB tests the width of the sum: 0xFFFFFFF0 + 32 + 5000 would wrap
    // to 5016 in 32 bits and look as if it were inside the data.
    const Case cases[] = {
        {"index written by hand", good, IndexLoadResult::Loaded},
        {"bad trailer magic", patch32(good, trailer + 8, INDEX_MAGIC ^ 1),
         IndexLoadResult::NoIndex},
        {"count one too large", patch32(good, trailer + 4, count + 1), IndexLoadResult::BadIndex},
        {"count one too small", patch32(good, trailer + 4, count - 1), IndexLoadResult::BadIndex},
        {"count far too large", patch32(good, trailer + 4, 0xFFFFFFFF), IndexLoadResult::BadIndex},
        {"data length off by one", patch32(good, trailer, uint32_t(dataLength - 1)),
         IndexLoadResult::BadIndex},
        {"entry offset past the data", patch32(good, entries + 4, uint32_t(dataLength)),
         IndexLoadResult::BadIndex},
        {"entry length past the data",
         patch32(good, entries + 16 * (count - 1) + 8, lastLength + 1), IndexLoadResult::BadIndex},
        {"entry offset near 4 GiB", patch32(good, entries + 4, 0xFFFFFFF0),
         IndexLoadResult::BadIndex},
        {"entries in reverse order",
         patch32(patch32(good, entries + 4, live.frames()[1].offset), entries + 16 + 4,
                 live.frames()[0].offset),
         IndexLoadResult::BadIndex},
        {"entry overlapping the frame before",
         patch32(good, entries + 16 + 4, live.frames()[0].offset + 1), IndexLoadResult::BadIndex},
        {"count the data cannot hold", countBeyondData(), IndexLoadResult::BadIndex},
        {"file shorter than a trailer", Bytes(5, 0), IndexLoadResult::NoIndex},
        {"trailer without gap byte", Bytes(good.end() - 12, good.end()), IndexLoadResult::NoIndex},
        {"data without index", live.bytes(), IndexLoadResult::NoIndex},
    };
    for (const Case& c : cases) {
        const auto path = write("08.H264", c.bytes);
        CMPEG4FileIdx idx;
        // Fills the table first, so that a Load which fails without clearing it is noticed.
        ASSERT_EQ(idx.BuildFromBuffer(live.bytes().data(), live.bytes().size()), 1);
        ASSERT_GT(idx.GetFrameCount(), 0u);
        EXPECT_EQ(idx.Load(path), c.expected) << c.name;
        if (c.expected == IndexLoadResult::Loaded)
            expectEntries(idx, live.frames(), c.name);
        else
            EXPECT_EQ(idx.GetFrameCount(), 0u) << c.name << ": a failed Load leaves no table";
    }

    // The smallest index: no data, a gap byte and a trailer {0, 0, magic}.
    Bytes empty = {0};
    appendLE32(empty, 0);
    appendLE32(empty, 0);
    appendLE32(empty, INDEX_MAGIC);
    CMPEG4FileIdx idx;
    EXPECT_EQ(idx.Load(write("09.H264", empty)), IndexLoadResult::Loaded);
    EXPECT_EQ(idx.GetFrameCount(), 0u);
}

TEST_F(FrameIndexFile, FilesThatCannotBeRead)
{
    CMPEG4FileIdx idx;
    const auto missing = m_dir / "missing.H264";
    EXPECT_EQ(idx.Build(missing), 0);
    EXPECT_EQ(idx.BuildAndAppend(missing), 0);
    EXPECT_EQ(idx.Load(missing), IndexLoadResult::CannotRead);
    // Opening for append could create the missing file, so this is checked after both builds and
    // the Load.
    EXPECT_FALSE(std::filesystem::exists(missing)) << "nothing creates the file";

    std::filesystem::create_directory(m_dir / "folder.H264");
    EXPECT_EQ(idx.Build(m_dir / "folder.H264"), 0);
    EXPECT_EQ(idx.BuildAndAppend(m_dir / "folder.H264"), 0);
    // Which failure a folder gives is left open; it must just not count as loaded.
    EXPECT_NE(idx.Load(m_dir / "folder.H264"), IndexLoadResult::Loaded);
    EXPECT_EQ(idx.GetFrameCount(), 0u);
}

TEST_F(FrameIndexFile, FailedAppendIsReportedAndTakenBack)
{
    // A device that refuses every write.
    CMPEG4FileIdx idx;
    // On Linux this device opens normally and fails writes as if the disk were full, so the
    // failure comes from the write and not from the open.
    EXPECT_EQ(idx.BuildAndAppend("/dev/full"), 0);

    // A regular file whose growth stops after a few bytes of the index.
    const RecordingFileBuilder live = liveRecording();
    const auto path = write("10.H264", live.bytes());
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Exceeding the limit raises SIGXFSZ, which ends the process by default. With the signal
    // ignored, the write fails with an error instead.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = saved;
    // Room for the gap byte, one entry and 3 bytes of the second, so the append breaks off midway.
    // Only the soft limit is lowered, which lets the process raise it again.
    limited.rlim_cur = live.bytes().size() + 20;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    // The result is kept and checked after the limit and the handler are back; an assertion that
    // returned in between would leave both changed for the tests that follow.
    const int result = idx.BuildAndAppend(path);
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_EQ(result, 0);
    // The part of the index already written must be cut off again.
    EXPECT_EQ(dvr::test::readFile(path), live.bytes()) << "the data stays as it was";
    EXPECT_EQ(idx.Load(path), IndexLoadResult::NoIndex);
}

TEST_F(FrameIndexFile, ProgressAfterEveryFrameEndsAtTheFileLength)
{
    const RecordingFileBuilder dl = download();
    struct Variant {
        const char* name;
        Bytes bytes;
        std::size_t frames; // whose ends the progress passes
        // With damage, the search may report positions in between, so those reports are checked
        // for order and for containing the expected ones, not for equality.
        bool exact;         // nothing but those ends and the file length
    };
    Bytes damaged = dl.bytes();
    damaged.insert(damaged.end(), 40, 0x00);
    // The frame before the bad header is taken as damaged too.
    const Variant variants[] = {{"clean", dl.bytes(), dl.frames().size(), true},
                                {"bad header at the end", damaged, dl.frames().size() - 1, false}};
    for (const Variant& v : variants) {
        const auto path = write("11.H264", v.bytes);
        std::vector<uint64_t> seen;
        CMPEG4FileIdx idx;
        ASSERT_EQ(idx.Build(path,
                            [&](uint64_t progress, uint64_t length) {
                                EXPECT_EQ(length, v.bytes.size());
                                // The callback's argument and the getter must agree at the time of
                                // the call, since another thread may poll the getter.
                                EXPECT_EQ(idx.GetProgress(), progress);
                                seen.push_back(progress);
                            }),
                  1);
        std::vector<uint64_t> expected;
        // The positions at which frames end; the first is 1054 + 32 + 5000 = 6086.
        for (std::size_t i = 0; i < v.frames; ++i)
            expected.push_back(dl.frames()[i].offset + 32u + dl.frames()[i].length);
        // In the clean file the last frame ends at the file length, which must then be reported
        // once, not twice. The damaged file ends later, so its length is added.
        if (expected.back() != v.bytes.size())
            expected.push_back(v.bytes.size());
        if (v.exact) {
            EXPECT_EQ(seen, expected) << v.name;
        } else {
            // The search through the damage reports its progress as well.
            EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end())) << v.name;
            EXPECT_TRUE(std::includes(seen.begin(), seen.end(), expected.begin(), expected.end()))
                << v.name;
        }
        EXPECT_EQ(idx.GetProgress(), v.bytes.size()) << v.name;
    }
}

TEST_F(FrameIndexFile, AbortStopsTheScanAndAppendsNothing)
{
    const RecordingFileBuilder dl = download();
    const auto path = write("12.H264", dl.bytes());
    std::atomic<bool> abort{false};
    int frames = 0;
    CMPEG4FileIdx idx;
    EXPECT_EQ(idx.BuildAndAppend(
                  path,
                  [&](uint64_t, uint64_t) {
                      // Raised from within the scan at the second frame. The count staying at 2
                      // shows that the flag is looked at before another frame is reported.
                      if (++frames == 2)
                          abort = true;
                  },
                  &abort),
              0);
    EXPECT_EQ(frames, 2);
    // An aborted scan leaves no partial table, although two frames had been found.
    EXPECT_EQ(idx.GetFrameCount(), 0u);
    EXPECT_EQ(dvr::test::readFile(path), dl.bytes());
}

TEST_F(FrameIndexFile, ProgressReadAndAbortSetFromAnotherThread)
{
    const RecordingFileBuilder dl = download();
    const auto path = write("13.H264", dl.bytes());
    CMPEG4FileIdx idx;
    std::atomic<bool> abort{false};
    std::atomic<bool> reached{false};
    std::atomic<bool> seen{false};
    // A plain int is enough, as the main thread reads it after join().
    int result = -1;
    std::thread worker([&] {
        result = idx.Build(
            path,
            [&](uint64_t progress, uint64_t) {
                // Holds the scan at the end of the first frame, so the main thread reads the
                // getters while the scan is certainly in progress and at a known position.
                if (progress == dl.frames()[0].offset + 32u + dl.frames()[0].length) {
                    reached = true;
                    dvr::test::waitFor([&] { return seen.load(); });
                }
            },
            &abort);
    });
    ASSERT_TRUE(dvr::test::waitFor([&] { return reached.load(); }));
    EXPECT_EQ(idx.GetFileLength(), dl.bytes().size());
    EXPECT_EQ(idx.GetProgress(), dl.frames()[0].offset + 32u + dl.frames()[0].length);
    // The order matters: abort must be set before seen releases the worker, or the scan could run
    // on and finish before it notices.
    abort = true;
    seen = true;
    worker.join();
    EXPECT_EQ(result, 0);
    EXPECT_EQ(idx.GetFrameCount(), 0u);
}

TEST_F(FrameIndexFile, HeadersStraddlingTheReadChunksAreFound)
{
    // About 3 MB of small odd-sized frames: frame positions lie a few dozen
    // bytes apart, so headers and VolPrefix blocks fall across the boundaries
    // of the scan's 1 MiB reads at assorted places.
    RecordingFileBuilder b(true);
    // A block takes 30 + 7 * 32 + 126 = 380 bytes, so 8300 of them make 3,154,000, a little more
    // than 3 MiB.
    addBlocks(b, 8300, {0, 1, 7, 29, 31, 45, 13});
    // Guards the test itself: with smaller blocks the file could shrink until it no longer crosses
    // the read boundaries.
    ASSERT_GT(b.bytes().size(), 3u << 20);
    const auto path = write("15.H264", b.bytes());
    CMPEG4FileIdx idx;
    ASSERT_EQ(idx.Build(path), 1);
    expectEntries(idx, b.frames(), "chunked");
}

TEST_F(FrameIndexFile, TableGrowsPastOneMebiEntriesKeepingAll)
{
    // 1,048,577 frames of no payload: one more than the first step of the table.
    constexpr std::size_t frames = 0x100000 + 1;
    TestFrame f;
    // Type 1 gives no key frames, so a flag that turns up after the table has grown shows a
    // damaged entry.
    f.frameType = 1;
    Bytes header = dvr::test::frameHeaderBytes(f);
    // Headers alone, 32 bytes apart with no file header or VolPrefix, so entry i must have the
    // offset 32 * i. The data comes to about 32 MiB.
    Bytes data(frames * 32);
    for (std::size_t i = 0; i < frames; ++i)
        std::copy(header.begin(), header.end(), data.begin() + static_cast<long>(32 * i));
    const auto path = write("14.H264", data);

    auto check = [&](const CMPEG4FileIdx& idx, const char* what) {
        ASSERT_EQ(idx.GetFrameCount(), frames) << what;
        // The first two entries and the two on either side of the growth step, 0xFFFFF being the
        // last before it.
        for (std::size_t i :
             {std::size_t{0}, std::size_t{1}, std::size_t{0xFFFFF}, std::size_t{0x100000}}) {
            EXPECT_EQ(idx.GetFrameOffset(i), 32 * i) << what << " entry " << i;
            EXPECT_FALSE(idx.IsKeyFrame(i)) << what << " entry " << i;
        }
        for (std::size_t i = 0; i < frames; ++i) {
            // A plain comparison that fails once, at the first wrong entry, rather than a million
            // separate expectations.
            if (idx.GetEntries()[i].offset != 32 * i)
                FAIL() << what << ": entry " << i << " lost";
        }
    };
    // The same table is checked from the block scan, from the file scan and after Load, as each of
    // them fills it in its own way.
    CMPEG4FileIdx fromBlock;
    ASSERT_EQ(fromBlock.BuildFromBuffer(data.data(), data.size()), 1);
    check(fromBlock, "block");

    CMPEG4FileIdx fromFile;
    ASSERT_EQ(fromFile.BuildAndAppend(path), 1);
    check(fromFile, "file");
    CMPEG4FileIdx loaded;
    ASSERT_EQ(loaded.Load(path), IndexLoadResult::Loaded);
    check(loaded, "loaded");
}

// Reading past the table returns 0 or false instead of failing. An offset of 0 is also valid for a
// headerless file that starts with a frame, so callers have to go by GetFrameCount().
TEST(FrameIndexAccessors, OutOfRangeEntriesReadAsEmpty)
{
    CMPEG4FileIdx idx;
    EXPECT_EQ(idx.GetFrameCount(), 0u);
    EXPECT_EQ(idx.GetFrameOffset(0), 0u);
    EXPECT_EQ(idx.GetFrameLength(5), 0u);
    EXPECT_FALSE(idx.IsKeyFrame(0));
    EXPECT_STREQ(dvr::NOT_EXISTS_INDEX_TEXT, "Not Exists INDEX.");
}
