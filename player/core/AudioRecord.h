#pragma once
// The records of a recording's sound file (".g723", beside channel 1's video
// file): 64 bytes each, little-endian, written by the recorder:
//   0   4  not read
//   4   4  time stamp: seconds since 1970 (the clock of the video's frame headers)
//   8   8  not read
//   16 48  G.723 24 kbit/s codes: 128 samples, 16 ms at 8000 Hz
// Record i starts at byte 64 x i; a trailing piece shorter than a record is
// not a record.
//
// The functions read from a file the caller owns; one thread at a time.

#include "media/FileHandle.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace dvr::player {

struct AudioRecord {
    static constexpr size_t kBytes = 64;
    static constexpr size_t kSecondsOffset = 4;
    static constexpr size_t kCodesOffset = 16;
    static constexpr size_t kCodeBytes = 48;
    // Samples the codes of one record decode to ((64 x 8 - 128) / 3).
    static constexpr int32_t kSamples = 128;

    uint32_t seconds = 0;
    std::array<uint8_t, kCodeBytes> codes{};

    // nullopt when fewer than 64 bytes are given.
    static std::optional<AudioRecord> Parse(std::span<const uint8_t> bytes);
};

// Whole records in a file of `fileBytes` bytes.
uint64_t AudioRecordCount(uint64_t fileBytes);

// Record `index` of the file; nullopt when it does not lie whole in the file
// (the end of the file, a truncated last record) or cannot be read.
std::optional<AudioRecord> ReadAudioRecord(const FileHandle& file, uint64_t index);

// Where a re-seek starts: recordCount x (framePos / frameCount), truncated
// toward zero. 0 for a frame count of 0 or a negative position.
uint64_t AudioSeekStart(uint64_t recordCount, int64_t framePos, int64_t frameCount);

struct FoundAudioRecord {
    uint64_t index = 0;
    AudioRecord record;
};

// From record `start` on, the first record stamped later than `videoSeconds`
// (the stamps compared as signed 32-bit numbers, as the recorders write
// them); nullopt when the file ends first.
std::optional<FoundAudioRecord> FindAudioRecordAfter(const FileHandle& file, uint64_t start,
                                                     uint32_t videoSeconds);

} // namespace dvr::player
