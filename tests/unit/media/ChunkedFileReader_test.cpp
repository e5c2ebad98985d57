// Views handed out by the chunked reader match the file wherever they fall
// against chunk boundaries, stop at the end given, and report a short file.

#include "media/ChunkedFileReader.h"
#include "tests/fixtures/RecordingFileBuilder.h"
#include "tests/fixtures/TestSupport.h"

#include <gtest/gtest.h>

using dvr::ChunkedFileReader;
using dvr::FileHandle;

TEST(ChunkedFileReader, ViewsMatchTheFileAcrossChunkBoundaries)
{
    dvr::test::TempDir dir;
    const std::vector<uint8_t> data = dvr::test::payloadBytes(1000, 7);
    dvr::test::writeFile(dir / "data", data);
    const FileHandle file = FileHandle::openForReading(dir / "data");
    ASSERT_TRUE(file.isOpen());

    for (std::size_t chunk : {std::size_t{62}, std::size_t{64}, std::size_t{100}}) {
        ChunkedFileReader reader(file, data.size(), chunk);
        // Forward steps of odd sizes, as a scan makes them, and a few steps back.
        for (uint64_t offset :
             {0, 1, 30, 61, 62, 63, 127, 128, 500, 200, 938, 939, 990, 999, 1000, 1200}) {
            const auto v = reader.at(offset, 62);
            ASSERT_TRUE(v.ok);
            const std::size_t expected =
                offset >= data.size() ? 0 : std::min<std::size_t>(62, data.size() - offset);
            ASSERT_EQ(v.size, expected) << "chunk " << chunk << " offset " << offset;
            for (std::size_t i = 0; i < v.size; ++i)
                ASSERT_EQ(v.data[i], data[offset + i]) << "chunk " << chunk << " offset " << offset;
        }
    }

    // An end before the file's end is never passed.
    ChunkedFileReader limited(file, 100, 64);
    EXPECT_EQ(limited.at(90, 62).size, 10u);

    // A file shorter than the end given (it shrank) gives a short view.
    ChunkedFileReader beyond(file, 5000, 64);
    const auto v = beyond.at(980, 62);
    EXPECT_TRUE(v.ok);
    EXPECT_EQ(v.size, 20u);
}
