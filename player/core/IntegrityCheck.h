#pragma once
// The integrity check of a recorder's backup (CHECK of the player's local
// settings), in the order the recorder's fields allow:
//   1. the integrity marker at offset 160 of the file header: a file without
//      it (a download, a live recording, anything else) carries no integrity
//      data: "A file without watermark!";
//   2. the header check at 168: the 1024 header bytes summed as unsigned
//      bytes with 168..171 taken as 0, the addend added to an odd sum and
//      subtracted from an even one (mod 2^32);
//   3. the data sum at 164: the `dataLength` (offset 156) bytes from 1024
//      summed as unsigned bytes (mod 2^32).
// Steps 1 and 2 read 1024 bytes and decide at once (CheckHeader); step 3
// reads the whole data and reports its progress in 1024-byte blocks
// (SumData, on a worker). A file shorter than 172 bytes has no marker; a
// marked file shorter than 1024 + dataLength has lost data. Nothing is read
// beyond the end of the file. An index appended behind the data (an indexed
// backup) is not part of the check.
//
// The marker and the addend are the build settings DVR_INTEGRITY_MARKER and
// DVR_INTEGRITY_ADDEND (BackupIntegrityKeys()).
//
// CheckHeader on the caller's thread; SumData on one thread at a time, its
// progress readable from any thread.

#include "media/FileHandle.h"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>

namespace dvr::player {

inline constexpr char NO_WATERMARK_TEXT[] = "A file without watermark!";
inline constexpr char MANIPULATION_DETECTED_TEXT[] = "File manipulation is detected.";
inline constexpr char NO_MANIPULATION_TEXT[] = "There is no data manipulation.";

struct IntegrityKeys {
    uint32_t marker = 0;
    uint32_t addend = 0;
};

// The marker and addend this build checks against.
IntegrityKeys BackupIntegrityKeys();

enum class IntegrityVerdict {
    NoWatermark, // "A file without watermark!"
    Manipulated, // "File manipulation is detected."
    Intact,      // "There is no data manipulation."
};

// The message box text of a verdict.
const char* IntegrityVerdictText(IntegrityVerdict verdict);

// The header check value of a 1024-byte header (bytes 168..171 taken as 0).
uint32_t HeaderCheckValue(std::span<const uint8_t> header, uint32_t addend);

// The sum of `bytes` as unsigned bytes, added to `sum` (mod 2^32).
uint32_t AddByteSum(uint32_t sum, std::span<const uint8_t> bytes);

class IntegrityCheck {
public:
    static constexpr uint64_t kHeaderBytes = 1024;
    static constexpr uint64_t kMarkedBytes = 172; // up to the end of the header check
    static constexpr uint64_t kBlockBytes = 1024;

    // Steps 1 and 2. Nothing (no verdict, no file) when the path cannot be
    // opened as a regular file; a verdict when those steps decide; otherwise
    // the check waits for SumData. `keys` default to the build's.
    static IntegrityCheck Open(const std::filesystem::path& path,
                               const IntegrityKeys& keys = BackupIntegrityKeys());

    bool Opened() const { return m_opened; }
    // The verdict of the header alone, when it decides.
    const std::optional<IntegrityVerdict>& HeaderVerdict() const { return m_verdict; }
    // The data sum's range: dataLength / 1024 blocks (and the rest).
    uint32_t DataLength() const { return m_dataLength; }
    uint64_t BlockCount() const { return m_dataLength / kBlockBytes; }

    // Step 3: Intact or Manipulated; nothing when `abort` was set first.
    // `blocksDone` counts the whole 1024-byte blocks summed so far.
    std::optional<IntegrityVerdict> SumData(std::atomic<uint64_t>& blocksDone,
                                            const std::atomic<bool>& abort) const;

private:
    bool m_opened = false;
    std::optional<IntegrityVerdict> m_verdict;
    FileHandle m_file;
    uint32_t m_dataLength = 0;
    uint32_t m_dataSum = 0;
};

} // namespace dvr::player
