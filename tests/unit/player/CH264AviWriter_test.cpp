// The AVI writer's files as an independent RIFF parser reads them: the header
// lists at their offsets with their fields, the chunks behind "movi", the
// idx1 entries (offsets, key flags, trimmed lengths), the rate fields, the
// RIFF size limit, and failures that leave the target as it was.

#include "player/core/CH264AviWriter.h"

#include "tests/fixtures/AviInspection.h"
#include "tests/fixtures/FileHelpers.h"
#include "tests/fixtures/LittleEndian.h"
#include "tests/fixtures/TestSupport.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <functional>
#include <sys/wait.h>
#include <unistd.h>
#include <string>
#include <vector>

namespace {

using dvr::player::CH264AviWriter;
using dvr::test::AviLayout;
using dvr::test::TempDir;
namespace fs = std::filesystem;

// A frame of `length` bytes: a start code, `nalHeader` at byte 4, then
// non-zero filler, ending in `trailingZeros` zero bytes.
std::vector<uint8_t> frame(size_t length, uint8_t nalHeader, size_t trailingZeros = 0)
{
    // Order matters here: filler first, then the start code, then the NAL header, then the
    // trailing zeros, so later steps overwrite earlier ones. Lengths below 5 are valid and give
    // frames without a byte 4; length 0 gives an empty vector.
    std::vector<uint8_t> bytes(length);
    // The filler runs from 1 to 250, so a frame has zeros at its end only when trailingZeros asks
    // for them. Otherwise the trimmed lengths expected in the index would shift by chance.
    for (size_t k = 0; k < length; ++k)
        bytes[k] = static_cast<uint8_t>(1 + (k * 37) % 250);
    const uint8_t start[] = {0, 0, 0, 1};
    // Short frames get only the part of the start code that fits: a length of 2 gives {0, 0}, a
    // length of 4 gives the whole code and nothing after it.
    std::copy(start, start + std::min<size_t>(4, length), bytes.begin());
    if (length > 4)
        bytes[4] = nalHeader;
    // Counts back from the last byte and stops at the frame's start, so a trailingZeros larger
    // than the length clears the whole frame instead of running past its front.
    for (size_t k = 0; k < trailingZeros && k < length; ++k)
        bytes[length - 1 - k] = 0;
    return bytes;
}

// Hidden entries are included, so a leftover temporary shows up in the comparisons. Directory
// iteration has no fixed order, hence the sort: expected lists must be sorted the same way.
std::vector<std::string> namesIn(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// RIFF chunks start on even offsets. Rounds up to the next even number: 1001 becomes 1002, 1000
// stays 1000.
uint64_t padded(uint64_t length)
{
    return (length + 1) & ~uint64_t{1};
}

// Pins every header field for the smallest useful file. The frame length is odd so that the pad
// byte is covered too, and the other tests lean on the offsets established here.
TEST(CH264AviWriter, OneOddFrameLaysOutTheWholeFile)
{
    TempDir temp;
    const fs::path target = temp / "one.AVI";
    const std::vector<uint8_t> data = frame(1001, 0x41);
    CH264AviWriter writer;
    ASSERT_TRUE(writer.Open(target, 704, 576, data));
    ASSERT_TRUE(writer.Close(3000));
    EXPECT_EQ(writer.LastStatus(), CH264AviWriter::Status::Ok);

    const AviLayout avi = dvr::test::inspectAvi(target);
    ASSERT_TRUE(avi.parsed) << avi.toolOutput;
    EXPECT_EQ(avi.problems, "");
    // The chunk takes 8 + 1001 + 1 bytes; the RIFF size is 16 + 1010 + 6156.
    EXPECT_EQ(avi.riffSize, 16u + 1010u + 6156u);
    // The RIFF size leaves out the 8 bytes of "RIFF" and the size field itself, so the file is 8
    // bytes longer: 7190 against 7182.
    EXPECT_EQ(avi.fileSize, 8u + 16u + 1010u + 6156u);

    struct Expected {
        const char* id;
        uint64_t offset;
        uint32_t size;
    };
    // Sizes exclude the 8-byte chunk header, so a neighbour starts at offset + 8 + size: hdrl ends
    // at 12 + 8 + 4588 = 4608, where the second JUNK begins, and that one ends at 4608 + 8 + 1528
    // = 6144, where movi begins. The movi size is 4 for its own name plus 1010 for the padded
    // chunk. A change to one header size moves everything after it.
    const std::vector<Expected> layout = {
        {"LIST:hdrl", 12, 4588}, {"avih", 24, 56},  {"LIST:strl", 88, 4244},
        {"strh", 100, 56},       {"strf", 164, 40}, {"JUNK", 212, 4120},
        {"LIST:odml", 4340, 260}, {"dmlh", 4352, 248}, {"JUNK", 4608, 1528},
        {"LIST:movi", 6144, 1014}, {"idx1", 6156 + 1010, 16}};
    ASSERT_EQ(avi.chunks.size(), layout.size()) << avi.toolOutput;
    for (size_t k = 0; k < layout.size(); ++k) {
        SCOPED_TRACE(layout[k].id);
        EXPECT_EQ(avi.chunks[k].id, layout[k].id);
        EXPECT_EQ(avi.chunks[k].offset, layout[k].offset);
        EXPECT_EQ(avi.chunks[k].size, layout[k].size);
    }

    // 3000 passed to Close means 30.00 frames per second: 1000000 / 30 cut to 33333 here, and
    // 30000 / 1000 in the stream header's rate and scale below.
    EXPECT_EQ(avi.microsecondsPerFrame, 33333u);
    EXPECT_EQ(avi.maxBytesPerSecond, 0u);
    EXPECT_EQ(avi.avihFlags, 0x10u);
    EXPECT_EQ(avi.totalFrames, 1u);
    EXPECT_EQ(avi.streams, 1u);
    EXPECT_EQ(avi.avihBufferSize, 0u);
    EXPECT_EQ(avi.width, 704u);
    EXPECT_EQ(avi.height, 576u);

    EXPECT_EQ(avi.streamType, "vids");
    EXPECT_EQ(avi.handler, "x264");
    EXPECT_EQ(avi.scale, 1000u);
    EXPECT_EQ(avi.rate, 30000u);
    EXPECT_EQ(avi.length, 1u);
    EXPECT_EQ(avi.strhBufferSize, 0xFFFFu);
    EXPECT_EQ(avi.quality, 10000u);
    EXPECT_EQ(avi.frameRect, (std::vector<int>{0, 0, 704, 576}));

    EXPECT_EQ(avi.bitmapInfoSize, 40u);
    EXPECT_EQ(avi.bitmapWidth, 704);
    EXPECT_EQ(avi.bitmapHeight, 576);
    EXPECT_EQ(avi.planes, 1u);
    EXPECT_EQ(avi.bitCount, 24u);
    EXPECT_EQ(avi.compression, "H264");
    EXPECT_EQ(avi.imageSize, 704u * 576u * 6u);

    // Both JUNK chunks carry the same identification text, so the parser must report it twice.
    const std::vector<std::string> junk(2, CH264AviWriter::kIdentification);
    EXPECT_EQ(avi.junkTexts, junk);
    EXPECT_LE(std::string(CH264AviWriter::kIdentification).size(), 80u);
    EXPECT_EQ(avi.dmlhFirstWord, 1u);

    // The first chunk at 6156, its data as given, then the pad byte.
    EXPECT_EQ(avi.moviFourccOffset, 6152u);
    // The chunk size is the true 1001 without the pad byte, although the pad byte does count in
    // the movi and RIFF sizes.
    ASSERT_EQ(avi.dataChunks.size(), 1u);
    EXPECT_EQ(avi.dataChunks[0].id, "00dc");
    EXPECT_EQ(avi.dataChunks[0].offset, 6156u);
    EXPECT_EQ(avi.dataChunks[0].size, 1001u);
    const std::vector<uint8_t> file = dvr::test::readFile(target);
    // The payload starts 8 bytes behind the chunk's offset: 6156 + 8 = 6164.
    EXPECT_TRUE(std::equal(data.begin(), data.end(), file.begin() + 6164));
    ASSERT_EQ(avi.index.size(), 1u);
    EXPECT_EQ(avi.index[0].id, "00dc");
    // The first frame counts as a key frame whatever its NAL unit is.
    EXPECT_EQ(avi.index[0].flags, 0x10u);
    // Index offsets count from the "movi" name at 6152, not from the start of the file: 6156 -
    // 6152 = 4.
    EXPECT_EQ(avi.index[0].offset, 4u);
    EXPECT_EQ(avi.index[0].length, 1001u);
    // Nothing but the finished file may remain in the folder once Close has succeeded.
    EXPECT_EQ(namesIn(temp.path()), std::vector<std::string>{"one.AVI"});
}

// Writes one file with a frame per table row and checks each index entry against its row. The
// rows' order matters: the first is a key frame by position alone, and the odd lengths in between
// check that padding carries into later offsets.
TEST(CH264AviWriter, IndexEntriesCarryOffsetsKeyFlagsAndTrimmedLengths)
{
    struct Case {
        const char* what;
        size_t length;
        uint8_t nalHeader;
        size_t trailingZeros;
        uint32_t flags;
        uint32_t trimmed;
    };
    // The trimmed column is the length in the index entry, with at most three trailing zero bytes
    // taken off: 203 bytes ending in five zeros give 200, while 202 ending in three give 199. Two
    // bytes that are both zero give 0. The chunk itself is not shortened.
    const std::vector<Case> cases = {
        {"first frame, a P slice: still a key frame", 1001, 0x41, 0, 0x10, 1001},
        // Key frames are told by the NAL unit type (low five bits), whatever
        // the nal_ref_idc bits above it say: IDR slices (5) and key frames
        // that start with their sequence parameter set (7).
        {"IDR slice 0x65", 400, 0x65, 0, 0x10, 400},
        {"SPS 0x67", 402, 0x67, 0, 0x10, 402},
        {"IDR slice 0x25", 401, 0x25, 0, 0x10, 401},
        {"SPS 0x27", 403, 0x27, 0, 0x10, 403},
        {"IDR slice 0x45", 404, 0x45, 0, 0x10, 404},
        {"P slice 0x41 is not", 300, 0x41, 0, 0, 300},
        {"P slice 0x21 is not", 301, 0x21, 0, 0, 301},
        {"non-reference slice 0x01 is not", 302, 0x01, 0, 0, 302},
        {"PPS 0x68 is not", 305, 0x68, 0, 0, 305},
        {"SEI 0x06 is not", 303, 0x06, 0, 0, 303},
        {"access unit delimiter 0x09 is not", 304, 0x09, 0, 0, 304},
        {"type 31 (0x3F) is not", 300, 0x3F, 0, 0, 300},
        {"one trailing zero", 200, 0x61, 1, 0, 199},
        {"two trailing zeros", 201, 0x61, 2, 0, 199},
        {"three trailing zeros", 202, 0x61, 3, 0, 199},
        {"five trailing zeros: three are cut", 203, 0x61, 5, 0, 200},
        {"four bytes: no byte 4", 4, 0, 0, 0, 4},
        {"two zero bytes only", 2, 0, 2, 0, 0},
        {"empty", 0, 0, 0, 0, 0},
        {"last frame, odd", 77, 0x65, 0, 0x10, 77},
    };
    TempDir temp;
    const fs::path target = temp / "table.AVI";
    std::vector<std::vector<uint8_t>> frames;
    for (const Case& c : cases)
        frames.push_back(frame(c.length, c.nalHeader, c.trailingZeros));
    CH264AviWriter writer;
    // Open already takes the first frame, so the loop below starts at 1 and Frames() still equals
    // the number of rows.
    ASSERT_TRUE(writer.Open(target, 352, 240, frames[0]));
    for (size_t k = 1; k < frames.size(); ++k)
        ASSERT_TRUE(writer.AddFrame(frames[k])) << cases[k].what;
    EXPECT_EQ(writer.Frames(), cases.size());
    ASSERT_TRUE(writer.Close(2500));

    const AviLayout avi = dvr::test::inspectAvi(target);
    ASSERT_TRUE(avi.parsed) << avi.toolOutput;
    EXPECT_EQ(avi.problems, "");
    ASSERT_EQ(avi.index.size(), cases.size());
    ASSERT_EQ(avi.dataChunks.size(), cases.size());
    EXPECT_EQ(avi.totalFrames, cases.size());
    EXPECT_EQ(avi.length, cases.size());
    const std::vector<uint8_t> file = dvr::test::readFile(target);
    // offset follows the expected index offset and starts at 4, just behind the "movi" name; movi
    // sums the chunk bytes alone. The first row advances both by 8 + 1002, so the second entry
    // must say 1014.
    uint64_t offset = 4;
    uint64_t movi = 0;
    for (size_t k = 0; k < cases.size(); ++k) {
        SCOPED_TRACE(cases[k].what);
        EXPECT_EQ(avi.index[k].id, "00dc");
        EXPECT_EQ(avi.index[k].flags, cases[k].flags);
        EXPECT_EQ(avi.index[k].offset, offset);
        EXPECT_EQ(avi.index[k].length, cases[k].trimmed);
        // The chunk header keeps the full length, at the offset the entry names.
        EXPECT_EQ(avi.dataChunks[k].size, cases[k].length);
        EXPECT_EQ(avi.dataChunks[k].offset, avi.moviFourccOffset + offset);
        // The trailing zeros left out of the index length must still be in the file, so the
        // comparison covers the full frame.
        EXPECT_TRUE(std::equal(frames[k].begin(), frames[k].end(),
                               file.begin() + static_cast<long>(avi.dataChunks[k].offset + 8)));
        offset += 8 + padded(cases[k].length);
        movi += 8 + padded(cases[k].length);
    }
    // Each frame costs 16 bytes of index on top of its padded chunk; 6156 covers the fixed headers
    // and the idx1 chunk's own header.
    EXPECT_EQ(avi.riffSize, cases.size() * 16 + movi + 6156);
    EXPECT_EQ(avi.chunks.back().id, "idx1");
    EXPECT_EQ(avi.chunks.back().offset, 6156 + movi);
}

// With a start code of 0, 0, 1 the NAL header sits at byte 3 instead of byte 4, so the flag must
// follow the start code's length. Input that ends right after the start code has no header to read
// and gives no flag.
TEST(CH264AviWriter, KeyFramesBehindAThreeByteStartCode)
{
    using Bytes = std::vector<uint8_t>;
    EXPECT_EQ(CH264AviWriter::KeyFrameFlags(Bytes{0, 0, 1, 0x65, 0x88, 0x84}), 0x10u);
    EXPECT_EQ(CH264AviWriter::KeyFrameFlags(Bytes{0, 0, 1, 0x27, 0x42, 0x00}), 0x10u);
    // Byte 4 is slice data here, not the NAL header.
    EXPECT_EQ(CH264AviWriter::KeyFrameFlags(Bytes{0, 0, 1, 0x41, 0x65, 0x00}), 0u);
    EXPECT_EQ(CH264AviWriter::KeyFrameFlags(Bytes{0, 0, 1}), 0u);
}

// The two fields round differently. For 2997 the frame time keeps the fraction, 100000000 / 2997 =
// 33366, while the rate drops to whole frames, 29 * 1000. Rates are held between 1 and 1000 frames
// per second, so 0 gives the same fields as 100.
TEST(CH264AviWriter, RateFieldsFollowTheFrameRate)
{
    struct Case {
        uint32_t framesPerSecondTimes100;
        uint32_t microseconds;
        uint32_t rate;
    };
    const std::vector<Case> cases = {
        {3000, 33333, 30000},   {2500, 40000, 25000}, {600, 166666, 6000},
        {2997, 33366, 29000},   {100, 1000000, 1000}, {0, 1000000, 1000},
        {100000, 1000, 1000000}, {100000000, 1000, 1000000}, // above 1000 counts as 1000
    };
    TempDir temp;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.framesPerSecondTimes100);
        EXPECT_EQ(CH264AviWriter::MicrosecondsPerFrame(c.framesPerSecondTimes100), c.microseconds);
        // The same name is used in every round, so from the second round on Close also has to
        // replace an existing file.
        const fs::path target = temp / "rate.AVI";
        CH264AviWriter writer;
        ASSERT_TRUE(writer.Open(target, 16, 16, frame(10, 0x65)));
        ASSERT_TRUE(writer.Close(c.framesPerSecondTimes100));
        // The fields at the offsets the parser found them in the first test:
        // avih's first word, strh's scale and rate.
        const std::vector<uint8_t> file = dvr::test::readFile(target);
        // avih's data begins at 24 + 8 = 32. strh's data begins at 108, with the scale 20 bytes in
        // and the rate 24 bytes in, hence 128 and 132.
        EXPECT_EQ(dvr::test::loadLE32(file, 32), c.microseconds);
        EXPECT_EQ(dvr::test::loadLE32(file, 128), 1000u);
        EXPECT_EQ(dvr::test::loadLE32(file, 132), c.rate);
    }
}

// The order check compares each entry with the chunk at the same position, so an entry lost,
// doubled or swapped on the way through the scratch file shows up at its frame number.
TEST(CH264AviWriter, ManyFramesKeepTheirIndexInOrder)
{
    // More entries than the writer keeps in memory: some go through its
    // scratch file.
    constexpr uint32_t kFrames = 70000;
    TempDir temp;
    const fs::path target = temp / "many.AVI";
    CH264AviWriter writer;
    ASSERT_TRUE(writer.Open(target, 352, 240, frame(9, 0x65)));
    // Lengths cycle through 5 to 8, mixing odd and even chunks. A 5-byte frame ends in its NAL
    // header, which is not zero, so nothing is trimmed and index lengths equal chunk sizes. Every
    // third frame is an IDR slice, giving the flags a pattern to check.
    for (uint32_t k = 1; k < kFrames; ++k)
        ASSERT_TRUE(writer.AddFrame(frame(5 + k % 4, k % 3 ? 0x41 : 0x25)));
    ASSERT_TRUE(writer.Close(3000));
    const AviLayout avi = dvr::test::inspectAvi(target);
    ASSERT_TRUE(avi.parsed);
    EXPECT_EQ(avi.problems, "");
    ASSERT_EQ(avi.index.size(), kFrames);
    ASSERT_EQ(avi.dataChunks.size(), kFrames);
    for (uint32_t k = 0; k < kFrames; ++k) {
        ASSERT_EQ(avi.index[k].offset, avi.dataChunks[k].offset - avi.moviFourccOffset) << k;
        ASSERT_EQ(avi.index[k].length, avi.dataChunks[k].size) << k;
        ASSERT_EQ(avi.index[k].flags, k == 0 || k % 3 == 0 ? 0x10u : 0u) << k;
    }
    // The scratch file must be gone as well as the temporary output.
    EXPECT_EQ(namesIn(temp.path()), std::vector<std::string>{"many.AVI"});
}

// A frame that does not fit is refused without spoiling the writer: the two accepted frames stay,
// and Close still produces a valid file and sets the status back to Ok.
TEST(CH264AviWriter, StopsBeforeTheRiffSizeLimitAndClosesWhatItHas)
{
    // Room for exactly two chunks of 100 bytes with their entries.
    constexpr uint64_t kLimit = 6156 + 2 * (8 + 100 + 16);
    TempDir temp;
    const fs::path target = temp / "full.AVI";
    CH264AviWriter writer(kLimit);
    ASSERT_TRUE(writer.Open(target, 352, 240, frame(100, 0x65)));
    ASSERT_TRUE(writer.AddFrame(frame(100, 0x41)));
    // The size already counts the index entries that Close will write, and reaching the limit
    // exactly is allowed: 6156 + 2 * 124 = 6404.
    EXPECT_EQ(writer.RiffSize(), kLimit);
    // Even a 2-byte frame needs 8 + 2 + 16 = 26 more bytes, so it is over the limit.
    EXPECT_FALSE(writer.AddFrame(frame(2, 0x41)));
    EXPECT_EQ(writer.LastStatus(), CH264AviWriter::Status::TooLarge);
    EXPECT_EQ(writer.Frames(), 2u);
    ASSERT_TRUE(writer.Close(3000));
    EXPECT_EQ(writer.LastStatus(), CH264AviWriter::Status::Ok);
    const AviLayout avi = dvr::test::inspectAvi(target);
    EXPECT_EQ(avi.problems, "");
    EXPECT_EQ(avi.riffSize, kLimit);
    EXPECT_EQ(avi.index.size(), 2u);

    // The real limit: 2^32 - 1.
    EXPECT_EQ(CH264AviWriter::kMaxRiffSize, 0xFFFFFFFFu);
}

// Goes through the failures in turn inside one folder. The target's old text is compared after the
// failed write and again at the end, and the last listing shows that none of these cases left a
// temporary behind.
TEST(CH264AviWriter, FailuresAreReportedAndLeaveTheTargetAsItWas)
{
    TempDir temp;
    using Status = CH264AviWriter::Status;
    {
        // No folder to write in.
        CH264AviWriter writer;
        EXPECT_FALSE(writer.Open(temp / "missing/out.AVI", 352, 240, frame(50, 0x65)));
        EXPECT_EQ(writer.LastStatus(), Status::CannotCreate);
        // After a failed Open the later calls fail too, but they keep the first cause in
        // LastStatus instead of replacing it with NotOpen.
        EXPECT_FALSE(writer.AddFrame(frame(50, 0x41)));
        EXPECT_FALSE(writer.Close(3000));
        EXPECT_EQ(writer.LastStatus(), Status::CannotCreate);
    }
    {
        CH264AviWriter writer;
        EXPECT_FALSE(writer.AddFrame(frame(50, 0x41)));
        EXPECT_EQ(writer.LastStatus(), Status::NotOpen);
        EXPECT_FALSE(writer.Close(3000));
    }
    const fs::path target = temp / "kept.AVI";
    dvr::test::writeText(target, "old contents");
    {
        // The disk fills up while frames are written.
        CH264AviWriter writer;
        bool failed = false;
        {
            // The limit lives in its own block so that it is gone before the checks below. 64 KiB
            // is passed at the twelfth chunk: 6156 + 12 * 5008 = 66252.
            dvr::test::FileSizeLimit limit(64 * 1024);
            ASSERT_TRUE(limit.active());
            // Writes may be buffered, so the failure can surface in Open, AddFrame or Close. The
            // test accepts any of them and stops at the first, which leaves the status of that
            // failure to be checked.
            failed = !writer.Open(target, 352, 240, frame(5000, 0x65));
            for (int k = 0; k < 20 && !failed; ++k)
                failed = !writer.AddFrame(frame(5000, 0x41));
            if (!failed)
                failed = !writer.Close(3000);
        }
        EXPECT_TRUE(failed);
        EXPECT_EQ(writer.LastStatus(), Status::WriteFailed);
        EXPECT_FALSE(writer.Close(3000));
    }
    EXPECT_EQ(dvr::test::readText(target), "old contents");
    {
        // The target's name is taken by a folder: the file cannot be moved there.
        fs::create_directory(temp / "taken.AVI");
        // The file inside lets the test see that the folder and its contents survive the failed
        // move.
        dvr::test::writeText(temp / "taken.AVI" / "inside", "x");
        CH264AviWriter writer;
        // Open succeeds although the name is taken, because the target is not replaced until
        // Close.
        ASSERT_TRUE(writer.Open(temp / "taken.AVI", 352, 240, frame(50, 0x65)));
        EXPECT_FALSE(writer.Close(3000));
        EXPECT_EQ(writer.LastStatus(), Status::RenameFailed);
        EXPECT_EQ(namesIn(temp / "taken.AVI"), std::vector<std::string>{"inside"});
    }
    {
        // A writer dropped before Close leaves nothing behind.
        CH264AviWriter writer;
        ASSERT_TRUE(writer.Open(target, 352, 240, frame(50, 0x65)));
        ASSERT_TRUE(writer.AddFrame(frame(50, 0x41)));
    }
    EXPECT_EQ(dvr::test::readText(target), "old contents");
    EXPECT_EQ(namesIn(temp.path()), (std::vector<std::string>{"kept.AVI", "taken.AVI"}));
}

// Runs `work` in a child process, which it ends with SIGKILL at its chosen
// point (as a conversion killed there); true when the child died so.
bool killedIn(const std::function<void()>& work)
{
    // The child works on a copy of the test's memory, so whatever `work` changes there is not seen
    // by the parent; only files and the exit status come back. It leaves through _exit, which
    // skips the exit handlers and stdio buffers inherited from the test process.
    const pid_t child = ::fork();
    if (child == 0) {
        work();
        ::_exit(0);
    }
    if (child < 0)
        return false;
    // waitpid fills status in the same call that reports the child, so status is valid once the
    // wait has succeeded.
    int status = 0;
    const bool ended = dvr::test::waitFor([&] { return ::waitpid(child, &status, WNOHANG) == child; });
    // A child that hangs is killed and reaped here, so no process outlives the test. This returns
    // false even though it also dies by SIGKILL, since it did not reach its chosen point.
    if (!ended) {
        ::kill(child, SIGKILL);
        ::waitpid(child, &status, 0);
        return false;
    }
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

// Matches by name fragment, so it tells that some temporary or scratch file is present, not whose
// it is.
bool hasTemporary(const fs::path& folder)
{
    for (const std::string& name : namesIn(folder))
        if (name.find(".tmp-") != std::string::npos || name.find(".scratch-") != std::string::npos)
            return true;
    return false;
}

// SIGKILL runs no destructors, so a killed writer cannot clean up after itself and the next writer
// in the same folder has to. The test also sets the bounds of that cleanup: it must spare a
// temporary still in use and a file that merely has a similar name.
TEST(CH264AviWriter, AConversionKilledMidwayLeavesNothingAfterTheNextOne)
{
    TempDir temp;
    // Killed at its tenth frame.
    ASSERT_TRUE(killedIn([&] {
        CH264AviWriter writer;
        // An early _exit(1) is a normal exit, so a failed setup makes killedIn return false
        // instead of passing for the intended kill.
        if (!writer.Open(temp / "killed.AVI", 352, 240, frame(20000, 0x65)))
            ::_exit(1);
        for (int k = 1; k < 10; ++k)
            if (!writer.AddFrame(frame(20000, 0x41)))
                ::_exit(1);
        ::raise(SIGKILL);
    }));
    // Where the file system cannot make nameless files, the killed writer's
    // temporary stays: a named one left the same way stands for it.
    std::string staleName;
    ASSERT_TRUE(killedIn([&] {
        auto stale = dvr::paths::ReplacementFile::create(
            temp / "other.AVI", std::nullopt, dvr::paths::ReplacementFile::Temporary::Named);
        if (!stale.isOpen() || !stale.append("RIFF....", 8))
            ::_exit(1);
        ::raise(SIGKILL);
    }));
    // Proves there is something to clean up; without it the final listing could pass with no
    // cleanup at all.
    EXPECT_TRUE(hasTemporary(temp.path()));
    // A temporary of a writer still at work, and a hidden file of someone else.
    auto living = dvr::paths::ReplacementFile::create(
        temp / "living.AVI", std::nullopt, dvr::paths::ReplacementFile::Temporary::Named);
    ASSERT_TRUE(living.isOpen());
    // The name contains ".tmp-" just like a real temporary, so a cleanup that matched on that
    // fragment alone would delete it.
    dvr::test::writeText(temp / ".notes.txt.tmp-abcdef", "kept");

    CH264AviWriter next;
    ASSERT_TRUE(next.Open(temp / "next.AVI", 352, 240, frame(500, 0x65)));
    ASSERT_TRUE(next.Close(3000));
    // The living temporary's name is chosen at run time, so it is asked for and the list is sorted
    // afterwards to match namesIn. The stale file for other.AVI is absent from the list: it must
    // be gone.
    std::vector<std::string> expected = {".notes.txt.tmp-abcdef",
                                         living.temporaryPath().filename().string(), "next.AVI"};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(namesIn(temp.path()), expected);
    // Committing after the cleanup shows that the spared temporary is still usable, not just still
    // listed.
    ASSERT_EQ(living.commit(), dvr::paths::AtomicWriteResult::ok);
    EXPECT_TRUE(fs::exists(temp / "living.AVI"));
}

} // namespace
