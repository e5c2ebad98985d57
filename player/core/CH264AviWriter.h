#pragma once
// Writes one video stream of H.264 frames, as they are, into a RIFF AVI file
// with an idx1 index and an OpenDML header list (little-endian u32 sizes):
//
//   0     "RIFF" size "AVI "            size = frames x 16 + moviBytes + 6156
//   12    "LIST" 4588 "hdrl"
//   24      "avih" 56: microseconds per frame, 0, 0, 0x10 (has index), frames,
//           0, 1 stream, 0, width, height, 4 x 0
//   88      "LIST" 4244 "strl"
//   100       "strh" 56: "vids" "x264", flags 0, priority 0, language 0,
//             initial frames 0, scale 1000, rate (1,000,000 / microseconds)
//             x 1000, start 0, length = frames, buffer 0xFFFF, quality 10000,
//             sample size 0, rectangle 0, 0, width, height (i16)
//   164       "strf" 40: bitmap info: 40, width, height, 1 plane, 24 bits,
//             "H264", image size width x height x 6, 0, 0, 0, 0
//   212       "JUNK" 4120: the identification text, zeros
//   4340    "LIST" 260 "odml"
//   4352      "dmlh" 248: u32 1, zeros
//   4608  "JUNK" 1528: the identification text, zeros
//   6144  "LIST" moviBytes + 4 "movi"
//   6156    chunks "00dc" length data (+ one zero byte when the length is odd)
//   6156 + moviBytes  "idx1" frames x 16: per chunk "00dc", flags (0x10 key
//         frame), offset from the "movi" fourcc (the first chunk has 4), the
//         length less up to three trailing zero bytes
//
// A frame is a key frame when its first NAL unit is an IDR slice (type 5) or
// a sequence parameter set (type 7, a key frame with its parameter sets in
// front), whatever its nal_ref_idc bits; the first frame always counts as one.
//
// Open, AddFrame any number of times, Close. The chunks go to a temporary
// file beside the target as they come (nameless where the file system allows,
// so a killed conversion leaves nothing; elsewhere Open first removes the
// temporaries a killed conversion left in the folder), the index entries to a
// nameless scratch file in the same folder, so no frame is held in memory;
// Close fills the header in, appends the index and renames the file onto the
// target, which keeps its old contents until then. Every write is checked:
// a failure ends the writer, removes the temporary file and shows in
// LastStatus(). A frame that would take the RIFF size past 2^32 - 1 is
// refused (TooLarge); what was written before it can still be closed.
//
// One thread uses a writer at a time.

#include "platform/paths/ReplacementFile.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

namespace dvr::player {

class CH264AviWriter {
public:
    static constexpr uint32_t kHeaderBytes = 6144;
    static constexpr uint32_t kFirstChunkOffset = 6156;
    static constexpr uint32_t kChunkHeaderBytes = 8;
    static constexpr uint32_t kIndexEntryBytes = 16;
    static constexpr uint32_t kKeyFrameFlag = 0x10;
    static constexpr uint32_t kInitialMicrosecondsPerFrame = 33333;
    // Rates outside 1..1000 frames per second count as the nearest of the two.
    static constexpr uint32_t kMinFramesPerSecond = 1;
    static constexpr uint32_t kMaxFramesPerSecond = 1000;
    static constexpr uint64_t kMaxRiffSize = 0xFFFFFFFFull;
    // The text at the start of the two JUNK chunks (at most 80 bytes).
    static constexpr char kIdentification[] = "RV_Pylo_FilePlayer H264 -> AVI";

    enum class Status {
        Ok,
        NotOpen,      // a frame or Close without a successful Open, or after Close
        CannotCreate, // a temporary file could not be created
        WriteFailed,  // a write, the flush to disk or the index copy failed
        TooLarge,     // the refused frame would pass the RIFF size limit
        RenameFailed, // the finished file could not take the target's name
    };

    // `maxRiffSize`: the largest RIFF size the writer lets the file reach
    // (tests give a small one).
    explicit CH264AviWriter(uint64_t maxRiffSize = kMaxRiffSize);
    virtual ~CH264AviWriter();
    CH264AviWriter(const CH264AviWriter&) = delete;
    CH264AviWriter& operator=(const CH264AviWriter&) = delete;

    // Creates the temporary files in `target`'s folder and writes the first
    // frame (its parameter sets included). False when a temporary file
    // cannot be created or the frame cannot be written.
    bool Open(const std::filesystem::path& target, uint32_t width, uint32_t height,
              std::span<const uint8_t> firstFrame);
    // Appends one frame; false on a write failure, or TooLarge (the writer
    // stays open with everything before the frame: Close still works).
    bool AddFrame(std::span<const uint8_t> data);
    // Writes the header for `framesPerSecondTimes100`, appends the index and
    // renames the file onto the target. True when the target now holds it.
    bool Close(uint32_t framesPerSecondTimes100);

    Status LastStatus() const { return m_status; }
    uint32_t Frames() const { return m_frames; }
    uint64_t MoviBytes() const { return m_moviBytes; }
    // The RIFF size the file has when closed now.
    uint64_t RiffSize() const;

    // The length of `data` less its trailing zero bytes, at most three.
    static uint32_t TrimmedLength(std::span<const uint8_t> data);
    // kKeyFrameFlag when the first NAL unit of `data` (behind its start code)
    // is an IDR slice (type 5) or a sequence parameter set (type 7), else 0
    // (also for data too short to hold a NAL header).
    static uint32_t KeyFrameFlags(std::span<const uint8_t> data);
    // 100,000,000 / (frames per second x 100), the rate taken within 1..1000.
    static uint32_t MicrosecondsPerFrame(uint32_t framesPerSecondTimes100);
    // The 6144 header bytes for the frames written so far.
    std::array<uint8_t, kHeaderBytes> WriteHeader(uint32_t microsecondsPerFrame) const;

private:
    bool AppendChunk(std::span<const uint8_t> data, uint32_t flags);
    bool Append(const void* data, std::size_t length);
    bool FlushStream();
    bool FlushIndex();
    bool CopyIndex();
    bool Fail(Status status);
    bool NotOpen();

    uint64_t m_maxRiffSize;
    Status m_status = Status::NotOpen;
    bool m_open = false;
    uint32_t m_frames = 0;
    uint32_t m_width = 0;
    uint32_t m_height = 0;
    uint32_t m_microsecondsPerFrame = kInitialMicrosecondsPerFrame;
    uint64_t m_moviBytes = 0;
    uint64_t m_nextOffset = 4;

    dvr::paths::ReplacementFile m_stream;
    dvr::paths::ScratchFile m_index;
    std::vector<uint8_t> m_streamBuffer;
    std::vector<uint8_t> m_indexBuffer;
};

} // namespace dvr::player
