// The integrity check of a recorder's backup over files whose sums the test
// makes itself: an untouched backup, a changed data byte, a changed header
// check, downloads and live recordings, an indexed backup, data of whole
// kilobytes, sums that wrap, files shorter than their header or their data,
// and paths that are no file.

#include "player/core/IntegrityCheck.h"

#include "tests/fixtures/LittleEndian.h"
#include "tests/fixtures/RecordingFileFixtures.h"
#include "tests/fixtures/StreamFixtures.h"
#include "tests/fixtures/TestSupport.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using dvr::player::IntegrityCheck;
using dvr::player::IntegrityVerdict;
using dvr::test::TempDir;
namespace fs = std::filesystem;

// Data starts right behind this many bytes, so a data offset plus kHeader is a file offset.
constexpr size_t kHeader = 1024;

using dvr::test::loadLE32;
using dvr::test::storeLE32;

// A backup of `data` behind the header of a download: the integrity fields as
// the recorder fills them, summed here.
std::vector<uint8_t> backupOf(const std::vector<uint8_t>& data,
                              uint32_t marker = dvr::test::kBackupIntegrityMarker)
{
    dvr::test::FrameHeaderFields first;
    std::vector<uint8_t> file = dvr::test::makeRecordingFileHeader(first);
    // Unsigned 32-bit addition wraps modulo 2^32, which is the sum the check is expected to
    // compare with.
    uint32_t sum = 0;
    for (uint8_t b : data)
        sum += b;
    // Four little-endian fields lie side by side: data length at 156, marker at 160, data sum at
    // 164, header check at 168. The check is computed last, once the other three are in place, and
    // before the data is appended.
    storeLE32(file, 156, static_cast<uint32_t>(data.size()));
    storeLE32(file, 160, marker);
    storeLE32(file, 164, sum);
    storeLE32(file, 168, dvr::test::headerCheckOf(file, dvr::test::kBackupHeaderCheckAddend));
    file.insert(file.end(), data.begin(), data.end());
    return file;
}

std::vector<dvr::test::FixtureBlock> someBlocks()
{
    dvr::test::ChannelStreamSpec spec;
    spec.frameCount = 12;
    return dvr::test::makeChannelBlocks(spec);
}

// An empty headerVerdict means the header alone did not settle the matter and the data must be
// summed.
struct Outcome {
    bool opened = false;
    std::optional<IntegrityVerdict> headerVerdict;
    std::optional<IntegrityVerdict> verdict; // after the data sum
    uint64_t blocks = 0;
    uint64_t blocksDone = 0;
};

// Runs the calls in the order Open, HeaderVerdict, SumData. A path that does not open returns
// early with no verdict. SumData is called even when the header already gave a verdict, so the
// cases can require that it reports the same one.
Outcome check(const fs::path& path)
{
    Outcome out;
    const IntegrityCheck c = IntegrityCheck::Open(path);
    out.opened = c.Opened();
    out.headerVerdict = c.HeaderVerdict();
    out.blocks = c.BlockCount();
    if (!out.opened)
        return out;
    std::atomic<uint64_t> done{0};
    const std::atomic<bool> abort{false};
    out.verdict = c.SumData(done, abort);
    out.blocksDone = done;
    return out;
}

TEST(IntegrityCheck, VerdictsOnBackupsAndOtherFiles)
{
    TempDir temp;
    const std::vector<dvr::test::FixtureBlock> blocks = someBlocks();
    const std::vector<uint8_t> backup = dvr::test::makeRecorderBackup(blocks);
    const uint32_t dataLength = loadLE32(backup, 156);
    ASSERT_EQ(backup.size(), kHeader + dataLength);

    std::vector<uint8_t> flipped = backup;
    // Flipping the lowest bit moves the byte sum by exactly one, up or down. The header is
    // untouched, so only SumData can notice.
    flipped[kHeader + dataLength / 2] ^= 0x01;
    std::vector<uint8_t> headerChanged = backup;
    storeLE32(headerChanged, 168, loadLE32(backup, 168) + 1);
    std::vector<uint8_t> fieldChanged = backup; // a header byte, the check left alone
    fieldChanged[128] ^= 0x10;
    std::vector<uint8_t> indexed = backup;
    // The index follows the data while the length at 156 stays as it was. The sum must stop at
    // that length, not at the end of the file, for the backup to remain intact.
    const std::vector<uint8_t> index =
        dvr::test::appendedFrameIndex(blocks, kHeader, static_cast<uint32_t>(backup.size()));
    indexed.insert(indexed.end(), index.begin(), index.end());
    std::vector<uint8_t> otherMarker = backup;
    // The header check is not renewed after this change, yet the expected verdict is NoWatermark:
    // a foreign marker counts before a wrong check.
    storeLE32(otherMarker, 160, dvr::test::kBackupIntegrityMarker ^ 0x80000000u);

    // Data of whole kilobytes: k blocks and no rest; and a sum past 2^32.
    const std::vector<uint8_t> wholeKilobytes = backupOf(std::vector<uint8_t>(3 * 1024, 0xA5));
    // 17 MiB of 0xFF add up to 4545576960, which is 250609664 after wrapping. 16 MiB would still
    // stay below 2^32.
    const std::vector<uint8_t> wrapping = backupOf(std::vector<uint8_t>(17u << 20, 0xFF));
    // Makes sure the stored sum really wrapped, or the case would prove nothing.
    ASSERT_LT(loadLE32(wrapping, 164), 17ull * (1 << 20) * 255);
    const std::vector<uint8_t> noData = backupOf({});

    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        std::optional<IntegrityVerdict> headerVerdict;
        IntegrityVerdict verdict;
    };
    // The cut files sit on exact limits. The check field ends at byte 171, so 172 bytes is the
    // shortest file holding all four fields; one byte less counts as unmarked, although the marker
    // itself is there. With only the last data byte gone, the stored length no longer fits the
    // file, so the header verdict already says Manipulated.
    const std::vector<Case> cases = {
        {"untouched backup", backup, std::nullopt, IntegrityVerdict::Intact},
        {"one data byte flipped", flipped, std::nullopt, IntegrityVerdict::Manipulated},
        {"header check changed", headerChanged, IntegrityVerdict::Manipulated,
         IntegrityVerdict::Manipulated},
        {"a header field changed", fieldChanged, IntegrityVerdict::Manipulated,
         IntegrityVerdict::Manipulated},
        {"indexed backup", indexed, std::nullopt, IntegrityVerdict::Intact},
        {"other marker", otherMarker, IntegrityVerdict::NoWatermark, IntegrityVerdict::NoWatermark},
        {"download", dvr::test::makeDownloadRecording(blocks), IntegrityVerdict::NoWatermark,
         IntegrityVerdict::NoWatermark},
        {"live recording", dvr::test::makeLiveRecording(blocks), IntegrityVerdict::NoWatermark,
         IntegrityVerdict::NoWatermark},
        {"3 whole kilobytes", wholeKilobytes, std::nullopt, IntegrityVerdict::Intact},
        {"sum wraps past 2^32", wrapping, std::nullopt, IntegrityVerdict::Intact},
        {"no data", noData, std::nullopt, IntegrityVerdict::Intact},
        {"171 bytes: no marker", std::vector<uint8_t>(backup.begin(), backup.begin() + 171),
         IntegrityVerdict::NoWatermark, IntegrityVerdict::NoWatermark},
        {"172 bytes: marked, header cut", std::vector<uint8_t>(backup.begin(), backup.begin() + 172),
         IntegrityVerdict::Manipulated, IntegrityVerdict::Manipulated},
        {"header whole, data cut", std::vector<uint8_t>(backup.begin(), backup.end() - 1),
         IntegrityVerdict::Manipulated, IntegrityVerdict::Manipulated},
        {"empty file", {}, IntegrityVerdict::NoWatermark, IntegrityVerdict::NoWatermark},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path path = temp / "file";
        dvr::test::writeFile(path, c.bytes);
        const Outcome out = check(path);
        // Even the empty file has to open; having no watermark is a verdict, not a failure to
        // open.
        EXPECT_TRUE(out.opened);
        EXPECT_EQ(out.headerVerdict, c.headerVerdict);
        // An empty optional never equals a plain verdict, so a sum that ends without one fails
        // here too.
        EXPECT_EQ(out.verdict, c.verdict);
    }

    // The data sum counts whole blocks.
    dvr::test::writeFile(temp / "file", wholeKilobytes);
    Outcome out = check(temp / "file");
    EXPECT_EQ(out.blocks, 3u);
    EXPECT_EQ(out.blocksDone, 3u);
    dvr::test::writeFile(temp / "file", backup);
    out = check(temp / "file");
    // The division drops any rest: 2500 bytes of data would count as 2 blocks.
    EXPECT_EQ(out.blocks, dataLength / 1024);
    EXPECT_EQ(out.blocksDone, dataLength / 1024);
}

TEST(IntegrityCheck, PathsThatAreNoFileOpenNothing)
{
    TempDir temp;
    fs::create_directory(temp / "folder");
    // A folder is tried as well because some platforms let a directory be opened for reading, so a
    // successful open alone does not prove a file.
    for (const fs::path& path : {temp / "missing", temp / "folder"}) {
        SCOPED_TRACE(path.string());
        const IntegrityCheck c = IntegrityCheck::Open(path);
        EXPECT_FALSE(c.Opened());
        // Asking for the verdict must be harmless on a check that opened nothing.
        EXPECT_FALSE(c.HeaderVerdict().has_value());
    }
}

TEST(IntegrityCheck, AbortStopsTheDataSumWithoutVerdict)
{
    TempDir temp;
    // The backup is sound, so a sum that ran to its end would return Intact; an empty result can
    // only come from the abort.
    dvr::test::writeFile(temp / "big", backupOf(std::vector<uint8_t>(4u << 20, 7)));
    const IntegrityCheck c = IntegrityCheck::Open(temp / "big");
    ASSERT_FALSE(c.HeaderVerdict().has_value());
    std::atomic<uint64_t> done{0};
    // Set before the call, so the result does not depend on timing between threads.
    const std::atomic<bool> abort{true};
    EXPECT_FALSE(c.SumData(done, abort).has_value());
}

} // namespace
