/*
 * Reads fixed-size sound records by index and finds where sound resumes: AudioSeekStart estimates
 * an index from the video position, and FindAudioRecordAfter searches forward from an index by
 * time stamp.
 */
#include "player/core/AudioRecord.h"

#include "platform/bytes/Bytes.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace dvr::player {

std::optional<AudioRecord> AudioRecord::Parse(std::span<const uint8_t> bytes)
{
    if (bytes.size() < kBytes)
        return std::nullopt;
    AudioRecord record;
    record.seconds = getLE32(bytes.data() + kSecondsOffset);
    std::copy_n(bytes.begin() + kCodesOffset, kCodeBytes, record.codes.begin());
    return record;
}

uint64_t AudioRecordCount(uint64_t fileBytes)
{
    return fileBytes / AudioRecord::kBytes;
}

std::optional<AudioRecord> ReadAudioRecord(const FileHandle& file, uint64_t index)
{
    // Beyond this limit index x 64 would wrap around and read an unrelated record near the start.
    if (index > std::numeric_limits<uint64_t>::max() / AudioRecord::kBytes)
        return std::nullopt;
    std::array<uint8_t, AudioRecord::kBytes> bytes{};
    const std::optional<size_t> got = file.readAt(bytes.data(), bytes.size(), index * AudioRecord::kBytes);
    // A short read means the record is cut off by the end of the file.
    if (!got || *got < bytes.size())
        return std::nullopt;
    return AudioRecord::Parse(bytes);
}

uint64_t AudioSeekStart(uint64_t recordCount, int64_t framePos, int64_t frameCount)
{
    if (frameCount <= 0 || framePos <= 0)
        return 0;
    // For example, 999 records at frame 250 of 1000 give 249.75, so record 249.
    const double start =
        static_cast<double>(recordCount) * (static_cast<double>(framePos) / static_cast<double>(frameCount));
    // A position past the last frame lands past the last record: the end.
    if (!(start < 18446744073709551616.0))
        return std::numeric_limits<uint64_t>::max();
    return static_cast<uint64_t>(std::trunc(start));
}

std::optional<FoundAudioRecord> FindAudioRecordAfter(const FileHandle& file, uint64_t start,
                                                     uint32_t videoSeconds)
{
    const auto video = static_cast<int32_t>(videoSeconds);
    // Ends at the first failed read; AudioSeekStart's maximum value fails at once.
    for (uint64_t index = start;; ++index) {
        std::optional<AudioRecord> record = ReadAudioRecord(file, index);
        if (!record)
            return std::nullopt;
        // Strictly later: for video second 100, stamps 99, 100, 101 yield the third record.
        if (video < static_cast<int32_t>(record->seconds))
            return FoundAudioRecord{index, *record};
    }
}

} // namespace dvr::player
