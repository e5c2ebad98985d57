// The sound file's records: the fields the player reads, whole records only,
// the start of a re-seek and the search for the record after the video time.

#include "player/core/AudioRecord.h"
#include "tests/fixtures/AudioRecordFixtures.h"
#include "tests/fixtures/SoundSignals.h"
#include "tests/fixtures/TestSupport.h"

#include <gtest/gtest.h>

#include <limits>

namespace dvr::player {
namespace {

constexpr uint32_t kStart = 1767225600;

std::vector<uint8_t> codesFor(size_t records)
{
    return test::randomBytes(3, records * AudioRecord::kCodeBytes);
}

TEST(AudioRecord, ReadsTheStampAndTheCodesAndOnlyWholeRecords)
{
    test::TempDir dir;
    const std::vector<uint8_t> codes = codesFor(3);
    std::vector<uint8_t> bytes = test::makeAudioRecords(codes, kStart);
    bytes.resize(bytes.size() + 63, 0x11); // a record cut short
    test::writeFile(dir / "01.g723", bytes);
    const FileHandle file = FileHandle::openForReading(dir / "01.g723");
    ASSERT_TRUE(file.isOpen());
    EXPECT_EQ(AudioRecordCount(bytes.size()), 3u);
    for (uint64_t i = 0; i < 3; ++i) {
        const auto record = ReadAudioRecord(file, i);
        ASSERT_TRUE(record) << i;
        EXPECT_EQ(record->seconds, test::audioRecordSeconds(kStart, i));
        EXPECT_TRUE(std::equal(record->codes.begin(), record->codes.end(),
                               codes.begin() + static_cast<std::ptrdiff_t>(i * 48)));
    }
    EXPECT_FALSE(ReadAudioRecord(file, 3)); // the truncated one
    EXPECT_FALSE(ReadAudioRecord(file, 4));
    EXPECT_FALSE(ReadAudioRecord(file, std::numeric_limits<uint64_t>::max()));
    EXPECT_FALSE(ReadAudioRecord(file, std::numeric_limits<uint64_t>::max() / 64 + 1));
    EXPECT_FALSE(AudioRecord::Parse(std::span(bytes).first(63)));

    test::writeFile(dir / "empty.g723", {});
    const FileHandle empty = FileHandle::openForReading(dir / "empty.g723");
    EXPECT_EQ(AudioRecordCount(0), 0u);
    EXPECT_FALSE(ReadAudioRecord(empty, 0));
    EXPECT_FALSE(ReadAudioRecord(FileHandle(), 0)); // not open
}

TEST(AudioRecord, SeekStartIsTheVideoShareOfTheRecords)
{
    const struct {
        uint64_t records;
        int64_t framePos;
        int64_t frameCount;
        uint64_t start;
    } cases[] = {
        {1000, 500, 2000, 250}, {1000, 0, 2000, 0},   {1000, 1, 3, 333},
        {1000, 2, 3, 666},      {1000, 1999, 2000, 999}, {1000, 2000, 2000, 1000},
        {1000, 5, 0, 0},        {1000, -5, 10, 0},    {0, 5, 10, 0},
        {7, 4000, 2000, 14},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AudioSeekStart(c.records, c.framePos, c.frameCount), c.start)
            << c.records << " " << c.framePos << "/" << c.frameCount;
}

TEST(AudioRecord, SearchMovesOnToTheFirstRecordStampedAfterTheVideo)
{
    test::TempDir dir;
    test::makeAudioRecords(codesFor(1000), kStart, dir / "01.g723");
    const FileHandle file = FileHandle::openForReading(dir / "01.g723");
    // 1000 records of 16 ms beside 2000 frames; frame 500 gives record 250
    // (second 4), from where the search goes on.
    const struct {
        uint64_t start;
        uint32_t video;
        std::optional<uint64_t> found;
    } cases[] = {
        {250, kStart + 5, 375},          // 375 x 16 ms = 6 s: the first stamped kStart + 6
        {250, kStart + 3, 250},          // already later: the start record itself
        {250, kStart + 4, 313},          // 313 x 16 = 5008 ms
        {0, kStart - 1, 0},
        {250, kStart + 15, std::nullopt}, // the last record is stamped kStart + 15
        {999, kStart + 14, 999},
        {1000, kStart, std::nullopt},
    };
    for (const auto& c : cases) {
        const auto found = FindAudioRecordAfter(file, c.start, c.video);
        ASSERT_EQ(found.has_value(), c.found.has_value()) << c.start << " " << c.video - kStart;
        if (found) {
            EXPECT_EQ(found->index, *c.found) << c.video - kStart;
            EXPECT_EQ(found->record.seconds, test::audioRecordSeconds(kStart, *c.found));
        }
    }
}

TEST(AudioRecord, StampsCompareAsSignedNumbers)
{
    test::TempDir dir;
    // Two records stamped 0x7FFFFFFF and 0x80000000 (negative as signed).
    std::vector<uint8_t> bytes = test::makeAudioRecords(codesFor(2), 0);
    for (int b = 0; b < 4; ++b) {
        bytes[4 + b] = static_cast<uint8_t>(0x7FFFFFFFu >> (8 * b));
        bytes[64 + 4 + b] = static_cast<uint8_t>(0x80000000u >> (8 * b));
    }
    test::writeFile(dir / "01.g723", bytes);
    const FileHandle file = FileHandle::openForReading(dir / "01.g723");
    // 0x7FFFFFFE is below the first; nothing is later than 0x7FFFFFFF, since
    // the second stamp counts as negative.
    EXPECT_EQ(FindAudioRecordAfter(file, 0, 0x7FFFFFFEu)->index, 0u);
    EXPECT_FALSE(FindAudioRecordAfter(file, 0, 0x7FFFFFFFu));
    EXPECT_EQ(FindAudioRecordAfter(file, 0, 0x80000000u)->index, 0u);
}

} // namespace
} // namespace dvr::player
