#pragma once
// CMPEG4FileIdx: the frame table of one channel. For every frame it holds the
// key-frame flag, the offset of the frame's RecordedFrameHeader and the payload
// length (FrameIndexEntry). Both programs use it:
//  - the player scans a channel file into the table (Build), appends the table
//    to the file as its index (BuildAndAppend) and later only loads it (Load);
//  - the viewer cuts each received stream block into frames (BuildFromBuffer).
// Everything read from files and blocks is untrusted: scans stop at the first
// frame that does not fit, Load accepts only a self-consistent index, and no
// byte outside the data is read.
//
// Threads. The object has no lock:
//  - Build, BuildAndAppend, Load, BuildFromBuffer, Clear and every accessor of
//    the table are called by one thread at a time, the object's user (the
//    player's indexing worker or UI thread, one viewer stream thread). Nobody
//    reads the table while a scan or load on it runs.
//  - GetProgress() and GetFileLength() may be read from any thread at any time,
//    e.g. by a UI timer that shows the progress of a scan running on a worker.
//  - A file scan calls its progress callback on the scanning thread. Its abort
//    flag may be set from any thread; the scan sees it before the next frame.
// The scans never touch a window and never show a message: the caller turns
// the results into texts (NOT_EXISTS_INDEX_TEXT for a failed Load).

#include "media/FrameIndexEntry.h"
#include "media/RecordedFrameHeader.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <vector>

namespace dvr {

// What the player's window says when Load finds no usable index.
inline constexpr char NOT_EXISTS_INDEX_TEXT[] = "Not Exists INDEX.";

enum class IndexLoadResult {
    Loaded,     // the table holds the file's index
    NoIndex,    // the file does not end with a FrameIndexTrailer
    BadIndex,   // it does, but length, count or entries do not fit the file
    CannotRead, // the file cannot be opened or read
};

// Called by a file scan on the scanning thread each time its progress value
// changes (after every frame, and once with fileLength when the scan is
// complete). Keep it short: it runs once per frame.
using ScanProgressCallback = std::function<void(uint64_t progress, uint64_t fileLength)>;

} // namespace dvr

class CMPEG4FileIdx {
public:
    CMPEG4FileIdx() = default;
    ~CMPEG4FileIdx() = default;
    CMPEG4FileIdx(const CMPEG4FileIdx&) = delete;
    CMPEG4FileIdx& operator=(const CMPEG4FileIdx&) = delete;

    // Empties the table (count 0).
    void Clear();

    // Scans a channel file into the table; the file is not changed. The scan
    // starts at 1024 behind the file header, or at 0 when the file has no
    // header magic (a live recording, or a file whose start is damaged: it is
    // read from its first whole frame on), and ends at the end of the data:
    // the end of the file, or where an index the file carries begins (its
    // entries are never read as frames). A trailer that does not fit the file
    // or whose records are no entries is not trusted: the data then ends at
    // the entries that prove themselves (each names a frame before the index,
    // in order), or at the trailer.
    // A frame is taken when it begins with FF FF (behind at most one
    // VolPrefix), its payload lies inside the data and behind it stands the
    // end of the data, the next frame header or VolPrefix, a piece shorter
    // than a header that begins like one, or a header whose sync alone is
    // damaged (its own length leads to one of these). Anything else is damage: the scan
    // searches on for the next such frame (with a picture size of 16..1920 x
    // 16..1088) and counts the bytes it passes over
    // (GetSkippedBytes()), so a damaged frame costs that frame alone.
    // Returns 1 when the scan completed, 0 when the file cannot be opened or
    // read or when `abort` was set (the table is then empty).
    int Build(const std::filesystem::path& path, const dvr::ScanProgressCallback& progress = {},
              const std::atomic<bool>* abort = nullptr);

    // Build, then appends the table to the file: a gap byte 0 at the present
    // end D, the entries, and the trailer {D, count, FRAME_INDEX_MAGIC}. Use
    // it only on a file whose Load failed. Returns 1 when the index was
    // written, 0 otherwise (as Build; data without a single whole frame, which
    // gets no index unless it is a file header alone; or a failed write, after
    // which the file keeps its previous length and data, and the table holds
    // what the scan found: GetFrameCount() > 0 tells that case).
    int BuildAndAppend(const std::filesystem::path& path,
                       const dvr::ScanProgressCallback& progress = {},
                       const std::atomic<bool>* abort = nullptr);

    // Whether the file holds a whole frame (as the file scan takes one) that
    // begins within its first `searchBytes` bytes: a quick test of whether a
    // file is a recording at all, also when its start is damaged.
    static bool HoldsWholeFrame(const std::filesystem::path& path, uint64_t searchBytes);

    // Takes over the table of `other` (its entries, last header and skipped
    // bytes), which is left empty: a table built in memory moves to its user.
    void TakeTableOf(CMPEG4FileIdx& other);

    // Reads the index at the end of a channel file. Accepted only when the
    // trailer carries FRAME_INDEX_MAGIC, the file is exactly dataLength + 1 +
    // 16 x count + 12 bytes long, the count is no more than the data can hold
    // (every frame takes at least its header), and the entries follow one
    // another inside the data without overlapping. The table grows with the
    // entries read, never by the trailer's count alone. Any other result
    // leaves the table empty; the file is then taken as not indexed. Shows
    // nothing.
    dvr::IndexLoadResult Load(const std::filesystem::path& path);

    // Cuts a stream block into frames, from offset 0; entry offsets are
    // positions within the block. Stops at a position without FF FF, at a
    // header or payload that would run past the block, keeping every entry
    // made before. Returns 1.
    int BuildFromBuffer(const uint8_t* block, std::size_t length);

    std::size_t GetFrameCount() const { return m_entries.size(); }
    // Entry i's fields; 0 (or false) when i is not below GetFrameCount().
    uint32_t GetFrameOffset(std::size_t i) const;
    uint32_t GetFrameLength(std::size_t i) const;
    bool IsKeyFrame(std::size_t i) const;
    // The whole table, in file (or block) order.
    const std::vector<FrameIndexEntry>& GetEntries() const { return m_entries; }
    // Bytes of damaged data the last file scan passed over (0 for a load).
    uint64_t GetSkippedBytes() const { return m_skippedBytes; }
    // The last frame header a scan accepted (zeros before the first scan).
    const RecordedFrameHeader& GetLastHeader() const { return m_lastHeader; }

    // Offset that the running file scan has reached; equals GetFileLength()
    // once the scan is complete. Any thread.
    uint64_t GetProgress() const { return m_progress.load(std::memory_order_relaxed); }
    // Length of the file that the last file scan read. Any thread.
    uint64_t GetFileLength() const { return m_fileLength.load(std::memory_order_relaxed); }

private:
    bool ScanFile(const std::filesystem::path& path, const dvr::ScanProgressCallback& progress,
                  const std::atomic<bool>* abort);
    bool AppendIndex(const std::filesystem::path& path) const;
    void AddFrame(const RecordedFrameHeader& header, uint64_t offset);
    void SetProgress(uint64_t value, const dvr::ScanProgressCallback& progress);

    // Written by file scans; read from any thread.
    std::atomic<uint64_t> m_fileLength{0};
    std::atomic<uint64_t> m_progress{0};
    // The user's thread only.
    std::vector<FrameIndexEntry> m_entries;
    RecordedFrameHeader m_lastHeader;
    uint64_t m_skippedBytes = 0;
    bool m_behindHeader = false; // the last scan started behind a file header
};
