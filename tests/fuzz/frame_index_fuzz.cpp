// The frame index on any file: Load, the scan (Build), BuildAndAppend, then
// Load gives back the table the scan made; the block scan on the same bytes.

#include "media/CMPEG4FileIdx.h"
#include "tests/fuzz/FuzzSupport.h"

using dvr::IndexLoadResult;
using dvr::fuzz::require;

namespace {

// The counts are compared first because the loop is bounded by the frame count of a but reads the
// same index from b. Two empty tables count as equal.
bool sameEntries(const CMPEG4FileIdx& a, const CMPEG4FileIdx& b)
{
    if (a.GetFrameCount() != b.GetFrameCount())
        return false;
    for (std::size_t i = 0; i < a.GetFrameCount(); ++i) {
        if (a.GetFrameOffset(i) != b.GetFrameOffset(i) ||
            a.GetFrameLength(i) != b.GetFrameLength(i) || a.IsKeyFrame(i) != b.IsKeyFrame(i))
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::filesystem::path path = dvr::fuzz::scratchDir() / "01.H264";
    dvr::fuzz::writeFile(path, data, size);

    CMPEG4FileIdx loaded;
    const IndexLoadResult load = loaded.Load(path);
    require(load != IndexLoadResult::CannotRead, "Load reads a regular file");
    // Each entry must leave room for its 32 bytes plus its length: offset 100 with length 50 needs
    // a file of at least 182 bytes. The sum is widened to 64 bits so that a large offset cannot
    // wrap round to a small value and pass.
    for (std::size_t i = 0; i < loaded.GetFrameCount(); ++i)
        require(uint64_t{loaded.GetFrameOffset(i)} + 32 + loaded.GetFrameLength(i) <= size,
                "loaded entries lie inside the file");

    // This scan must come before BuildAndAppend, which can lengthen the file. Until then the file
    // holds exactly the input, so progress can be compared with size, and the table serves as the
    // reference for both tables below.
    CMPEG4FileIdx scanned;
    require(scanned.Build(path) == 1, "Build scans a regular file");
    require(scanned.GetProgress() == size, "the scan ends at the file length");
    for (std::size_t i = 0; i < scanned.GetFrameCount(); ++i)
        require(uint64_t{scanned.GetFrameOffset(i)} + 32 + scanned.GetFrameLength(i) <= size,
                "scanned entries lie inside the file");

    // A file whose index already loads is left out. For the others the append either succeeds, and
    // a new object must read back the same table, or is refused, and the file must keep its
    // length.
    if (load != IndexLoadResult::Loaded) {
        CMPEG4FileIdx appended;
        const int built = appended.BuildAndAppend(path);
        require(sameEntries(appended, scanned), "BuildAndAppend scans as Build");
        if (built == 1) {
            CMPEG4FileIdx back;
            require(back.Load(path) == IndexLoadResult::Loaded, "an appended index loads");
            require(sameEntries(back, scanned), "the loaded index is the scanned table");
        } else {
            require(std::filesystem::file_size(path) == size, "a refused append leaves the file");
            require(scanned.GetFrameCount() == 0, "only data without frames is refused");
        }
    }

    // This scan reads the input from memory, so an index appended to the file above has no effect
    // on its bounds.
    CMPEG4FileIdx block;
    require(block.BuildFromBuffer(data, size) == 1, "the block scan returns 1");
    for (std::size_t i = 0; i < block.GetFrameCount(); ++i)
        require(uint64_t{block.GetFrameOffset(i)} + 32 + block.GetFrameLength(i) <= size,
                "block entries lie inside the block");
    return 0;
}
