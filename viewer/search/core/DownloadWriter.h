#pragma once
// The files of one download: in its folder, one file per channel
// ("%02dCAMERA_REMOTE_BACKUP"). A channel's first block of the download
// creates (or truncates) the file and writes the 1024-byte RecordingFileHeader
// derived from the block's first frame header and the firmware number, then
// the block; every later block is appended as received. Each write opens and
// closes the file, so the file is complete on disk after every block.
//
// Threads: the stream threads of all channels call write(); the writes run
// one at a time under the writer's lock.

#include "media/RecordedFrameHeader.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <span>

namespace dvr {

enum class DownloadWrite {
    Written,
    Failed,         // the block could not be written: report it
    FailedReported, // failed again on a channel already reported in this download
};

class DownloadWriter {
public:
    DownloadWriter(std::filesystem::path folder, int32_t firmware);

    // `first`: the block's first frame header (bytes 30..61 of the block).
    // Reports `firstWrite` when this block began the channel's file.
    DownloadWrite write(int channel, std::span<const uint8_t> block,
                        const RecordedFrameHeader& first, bool& firstWrite);

    const std::filesystem::path& folder() const { return m_folder; }
    std::filesystem::path filePath(int channel) const;

private:
    bool writeFirst(const std::filesystem::path& path, std::span<const uint8_t> block,
                    const RecordedFrameHeader& first);

    const std::filesystem::path m_folder;
    const int32_t m_firmware;
    std::mutex m_mutex;
    std::array<bool, 17> m_started{};  // [1..16]: the file holds its header
    std::array<bool, 17> m_reported{}; // [1..16]: a failure was reported
};

} // namespace dvr
