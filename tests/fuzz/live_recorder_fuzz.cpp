// Local recording: blocks (cut from the input by two length bytes each) are cut
// into frames as the stream threads do and written by LiveRecorder; the
// recording, with its appended index, loads back exactly: the data is the
// blocks written, the index their frames at their file offsets.

#include "media/CMPEG4FileIdx.h"
#include "tests/fuzz/FuzzSupport.h"
#include "viewer/live/LiveRecorder.h"

#include <cstring>
#include <vector>

using dvr::fuzz::require;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::filesystem::path dir = dvr::fuzz::freshDir("record");
    dvr::LiveRecorder recorder;
    const dvr::RecordOutcome started = recorder.OnRecord(true, true, dir.string() + "/");
    require(started.result == dvr::RecordResult::Started, "the recording starts");

    std::vector<uint8_t> written;
    std::vector<FrameIndexEntry> expected;
    std::size_t at = 0;
    // Two length bytes are needed to go on, so a single byte left at the end is ignored. A length
    // of zero still moves the position by two, so the loop always ends.
    while (at + 2 <= size) {
        // The length is little-endian and cut to what is left: bytes 05 01 give 5 + 256 = 261, but
        // with only 100 bytes remaining the block has 100.
        const std::size_t length = std::min<std::size_t>(data[at] | (data[at + 1] << 8),
                                                         size - at - 2);
        const std::span<const uint8_t> block(data + at + 2, length);
        at += 2 + length;
        CMPEG4FileIdx cut;
        cut.BuildFromBuffer(block.data(), block.size());
        const dvr::RecordWrite result = recorder.WriteBlock(1, block, cut.GetEntries());
        // A block that was not written goes into neither written nor expected. File offsets
        // therefore count from the first block the recorder accepted, not from the start of the
        // input.
        if (result != dvr::RecordWrite::Written) {
            require(result == dvr::RecordWrite::NotStarted, "blocks are written or wait for a frame");
            continue;
        }
        // Entries are copied by value, since their offsets count from the start of the block and
        // have to be moved to file positions. This must happen before the block is added to
        // written, whose size is still the block's start: after 300 bytes, an entry at 40 becomes
        // 340.
        for (FrameIndexEntry e : cut.GetEntries()) {
            e.offset += static_cast<uint32_t>(written.size());
            expected.push_back(e);
        }
        written.insert(written.end(), block.begin(), block.end());
    }
    require(recorder.StopRecording().result == dvr::RecordResult::Stopped, "the recording stops");

    const std::filesystem::path file = recorder.recordFolder() / dvr::recordFileName(1);
    // If no block was accepted, expected is empty too, and there must be no file to load.
    if (written.empty()) {
        require(!std::filesystem::exists(file), "no frame, no file");
        return 0;
    }
    CMPEG4FileIdx loaded;
    require(loaded.Load(file) == dvr::IndexLoadResult::Loaded, "the recording's index loads");
    const auto& entries = loaded.GetEntries();
    require(entries.size() == expected.size(), "every frame is indexed");
    for (std::size_t i = 0; i < entries.size(); ++i)
        require(entries[i].offset == expected[i].offset &&
                    entries[i].length == expected[i].length &&
                    entries[i].isKeyFrame() == expected[i].isKeyFrame(),
                "entries at their file offsets");
    const std::string bytes = dvr::fuzz::readFile(file);
    // The file must be strictly longer than the blocks because the index follows them. The size
    // test also comes first so that memcmp does not read past the end of bytes.
    require(bytes.size() > written.size() &&
                std::memcmp(bytes.data(), written.data(), written.size()) == 0,
            "the data is the blocks written");
    return 0;
}
