#include "media/CMPEG4FileIdx.h"

#include "media/CH264StreamHeaderManager.h"
#include "media/ChunkedFileReader.h"
#include "media/FileHandle.h"
#include "media/FrameIndexTrailer.h"
#include "media/RecordingFileHeader.h"
#include "media/VolPrefix.h"

#include <algorithm>
#include <array>
#include <limits>
#include <optional>
#include <utility>

namespace {

using dvr::ChunkedFileReader;
using dvr::FileHandle;
using dvr::IndexLoadResult;

constexpr uint64_t MAX_OFFSET = std::numeric_limits<uint32_t>::max();
// The most a frame position needs: a VolPrefix and the frame header behind it.
constexpr std::size_t POSITION_BYTES = VolPrefix::SIZE + RecordedFrameHeader::SIZE;
// Entries read or written per file access.
constexpr std::size_t ENTRIES_PER_CHUNK = 65536;

enum class Step {
    Frame,   // a frame that lies wholly inside the data
    BadSync, // no FF FF where a frame header should stand
    End,     // too little data left for the header or the payload
};

struct StepResult {
    Step step = Step::End;
    uint64_t headerOffset = 0; // from the examined position (0, or 30 behind a VolPrefix)
    RecordedFrameHeader header;
};

// Examines one frame position. `data` holds `available` bytes from it (at least
// min(POSITION_BYTES, remaining) unless the data ended early); `remaining` is
// the length of the data from the position to its end.
StepResult examinePosition(const uint8_t* data, std::size_t available, uint64_t remaining)
{
    StepResult r;
    if (available < RecordedFrameHeader::SIZE)
        return r;
    if (VolPrefix::isAt(data, available)) {
        r.headerOffset = VolPrefix::SIZE;
        if (available - VolPrefix::SIZE < RecordedFrameHeader::SIZE)
            return r;
    }
    const uint8_t* h = data + r.headerOffset;
    if (!RecordedFrameHeader::hasSyncAt(h)) {
        r.step = Step::BadSync;
        return r;
    }
    r.header = RecordedFrameHeader::parse(h);
    if (r.header.payloadLength() > remaining - r.headerOffset - RecordedFrameHeader::SIZE)
        return r;
    r.step = Step::Frame;
    return r;
}

// Where the frames of a file begin: behind the 1024-byte file header when the
// file carries the header magic, else at 0 (a live recording, whose index may
// never have been written, or a file whose start is damaged: the scan then
// searches on to its first whole frame).
uint64_t scanStart(const uint8_t* head, std::size_t available)
{
    return RecordingFileHeader::hasMagicAt(head, available) ? RecordingFileHeader::SIZE : 0;
}

// Whether 16 bytes can be an index entry at all: the key flag alone, a length
// a frame header can state, the reserved word 0.
bool entryShaped(const FrameIndexEntry& e)
{
    return (e.flags & ~FrameIndexEntry::KEY_FRAME_FLAG) == 0 && e.length <= RecordedFrameHeader::PAYLOAD_LENGTH_MASK &&
           e.reserved == 0;
}

// Whether the byte at `at` is the zero byte that stands between the data and
// the index (nullopt when the file cannot be read).
std::optional<bool> zeroGapAt(const FileHandle& file, uint64_t at)
{
    uint8_t gap = 1;
    const auto got = file.readAt(&gap, 1, at);
    if (!got)
        return std::nullopt;
    return *got == 1 && gap == 0;
}

// Whether the `count` records from `at` are all entry-shaped. A long table is
// judged by its first and last ENTRIES_PER_CHUNK records. Nothing on a read error.
std::optional<bool> entriesShapedAt(const FileHandle& file, uint64_t at, uint64_t count)
{
    const auto shapedRun = [&file](uint64_t from, uint64_t n) -> std::optional<bool> {
        std::vector<uint8_t> raw(static_cast<std::size_t>(n) * FrameIndexEntry::SIZE);
        const auto got = file.readAt(raw.data(), raw.size(), from);
        if (!got)
            return std::nullopt;
        if (*got != raw.size())
            return false;
        for (std::size_t k = 0; k < n; ++k)
            if (!entryShaped(FrameIndexEntry::parse(raw.data() + k * FrameIndexEntry::SIZE)))
                return false;
        return true;
    };
    const uint64_t head = std::min<uint64_t>(count, ENTRIES_PER_CHUNK);
    const std::optional<bool> first = shapedRun(at, head);
    if (!first || !*first || count == head)
        return first;
    const uint64_t tail = std::min<uint64_t>(count - head, ENTRIES_PER_CHUNK);
    return shapedRun(at + (count - tail) * FrameIndexEntry::SIZE, tail);
}

// Where the entries proven by themselves begin, walking back from the trailer
// at `trailerAt`: each is entry-shaped, names a frame that lies before the
// entries, and ends before the frame of the entry behind it.
std::optional<uint64_t> provenEntriesStart(const FileHandle& file, uint64_t trailerAt)
{
    uint64_t start = trailerAt;
    uint64_t laterOffset = std::numeric_limits<uint64_t>::max();
    std::vector<uint8_t> raw;
    while (start >= FrameIndexEntry::SIZE) {
        const uint64_t n = std::min<uint64_t>(start / FrameIndexEntry::SIZE, ENTRIES_PER_CHUNK);
        const uint64_t from = start - n * FrameIndexEntry::SIZE;
        raw.resize(static_cast<std::size_t>(n) * FrameIndexEntry::SIZE);
        const auto got = file.readAt(raw.data(), raw.size(), from);
        if (!got || *got != raw.size())
            return std::nullopt;
        for (uint64_t k = n; k-- > 0;) {
            const FrameIndexEntry e =
                FrameIndexEntry::parse(raw.data() + k * FrameIndexEntry::SIZE);
            const uint64_t at = from + k * FrameIndexEntry::SIZE;
            const uint64_t end = uint64_t{e.offset} + RecordedFrameHeader::SIZE + e.length;
            if (!entryShaped(e) || end > at || end > laterOffset)
                return start;
            laterOffset = e.offset;
            start = at;
        }
    }
    return start;
}

// Where the frame data of a file ends, so that no index is read as frames:
//  - without a trailer, at the end of the file;
//  - with a trailer that fits the file's length and a table whose records are
//    entry-shaped (also when Load refused what they say), at its data length;
//  - with any other trailer (a lie about the data length or the count), at
//    the entries that prove themselves, and the gap byte before them; so a
//    trailer that lies never hides frames from the scan.
// Nothing on a read error.
std::optional<uint64_t> dataEndOf(const FileHandle& file, uint64_t length)
{
    if (length < FrameIndexTrailer::GAP + FrameIndexTrailer::SIZE)
        return length;
    uint8_t raw[FrameIndexTrailer::SIZE];
    const uint64_t trailerAt = length - FrameIndexTrailer::SIZE;
    const auto got = file.readAt(raw, sizeof raw, trailerAt);
    if (!got)
        return std::nullopt;
    if (*got != sizeof raw)
        return length;
    const FrameIndexTrailer trailer = FrameIndexTrailer::parse(raw);
    if (!trailer.hasMagic())
        return length;

    if (trailer.indexedFileLength() == length) {
        const std::optional<bool> gap = zeroGapAt(file, trailer.dataLength);
        if (!gap)
            return std::nullopt;
        if (*gap) {
            const std::optional<bool> shaped =
                entriesShapedAt(file, trailer.entriesOffset(), trailer.count);
            if (!shaped)
                return std::nullopt;
            if (*shaped)
                return trailer.dataLength;
        }
    }
    const std::optional<uint64_t> entries = provenEntriesStart(file, trailerAt);
    if (!entries)
        return std::nullopt;
    if (*entries == trailerAt || *entries == 0)
        return *entries;
    const std::optional<bool> gap = zeroGapAt(file, *entries - FrameIndexTrailer::GAP);
    if (!gap)
        return std::nullopt;
    return *gap ? *entries - FrameIndexTrailer::GAP : *entries;
}

// A whole frame found by the file scan.
struct FrameAt {
    uint64_t position = 0; // of the frame, or of the VolPrefix before it
    uint64_t headerAt = 0;
    uint64_t next = 0; // the position behind its payload
    RecordedFrameHeader header;
};

// The file scan's reading of frame positions. A position holds a frame when
// it has FF FF (behind at most one VolPrefix), its payload lies inside the
// data, and behind the payload stands the end of the data, another frame
// header or VolPrefix, a piece shorter than a header that begins like one (a
// recording cut off while it was written), or a header whose sync alone is
// damaged (its length leads to one of these). Bytes that are no such frame are
// searched for the next one, which must also carry a picture size the
// programs accept.
class FrameScanner {
public:
    FrameScanner(const FileHandle& file, uint64_t end) : m_file(file), m_end(end), m_reader(file, end)
    {
    }

    // False once a read failed.
    bool ok() const { return m_ok; }

    // The first frame position of the file.
    std::optional<uint64_t> start()
    {
        const ChunkedFileReader::View head = m_reader.at(0, POSITION_BYTES);
        if (!head.ok) {
            m_ok = false;
            return std::nullopt;
        }
        return scanStart(head.data, head.size);
    }

    // The frame at p. A position found by searching (`searched`) must also
    // carry a picture size the programs accept, since damaged data may hold
    // FF FF anywhere.
    std::optional<FrameAt> frameAt(uint64_t p, bool searched = false)
    {
        const ChunkedFileReader::View v = m_reader.at(p, POSITION_BYTES);
        if (!v.ok) {
            m_ok = false;
            return std::nullopt;
        }
        FrameAt f;
        f.position = p;
        const std::size_t headerOffset = VolPrefix::isAt(v.data, v.size) ? VolPrefix::SIZE : 0;
        if (v.size < headerOffset + RecordedFrameHeader::SIZE)
            return std::nullopt;
        const uint8_t* h = v.data + headerOffset;
        if (!RecordedFrameHeader::hasSyncAt(h))
            return std::nullopt;
        f.header = RecordedFrameHeader::parse(h);
        if (searched &&
            !CH264StreamHeaderManager::IsValidPictureSize(f.header.width, f.header.height))
            return std::nullopt;
        f.headerAt = p + headerOffset;
        f.next = f.headerAt + RecordedFrameHeader::SIZE + f.header.payloadLength();
        if (f.next > m_end || !followedByFrame(f.next))
            return std::nullopt;
        return f;
    }

    // The first frame from `from` on; nothing when none lies before the end or
    // `tick(position)` returns false (called now and then with the position
    // reached).
    template <typename Tick>
    std::optional<FrameAt> resync(uint64_t from, Tick&& tick)
    {
        constexpr std::size_t WINDOW = 4096;
        uint64_t q = from;
        while (q < m_end) {
            if (!tick(q))
                return std::nullopt;
            const ChunkedFileReader::View v = m_reader.at(q, WINDOW);
            if (!v.ok) {
                m_ok = false;
                return std::nullopt;
            }
            if (v.size == 0)
                return std::nullopt;
            std::size_t i = 0;
            while (i < v.size && !mayStartFrame(v.data + i, v.size - i))
                ++i;
            if (i == v.size) {
                q += v.size;
                continue;
            }
            if (std::optional<FrameAt> f = frameAt(q + i, true))
                return f;
            if (!m_ok)
                return std::nullopt;
            q += i + 1;
        }
        return std::nullopt;
    }

private:
    // Whether a frame header or VolPrefix may begin at p (`available` bytes);
    // too few bytes to tell count as maybe.
    static bool mayStartFrame(const uint8_t* p, std::size_t available)
    {
        if (p[0] == 0xFF)
            return available < 2 || p[1] == 0xFF;
        if (p[0] == 0x00)
            return available < VolPrefix::SIGNATURE.size() || VolPrefix::isAt(p, available);
        return false;
    }

    // Up to POSITION_BYTES of the data at a position, copied.
    struct Peek {
        std::array<uint8_t, POSITION_BYTES> bytes{};
        std::size_t size = 0;
    };

    Peek peek(uint64_t at)
    {
        Peek r;
        if (at >= m_end)
            return r;
        const std::size_t want =
            static_cast<std::size_t>(std::min<uint64_t>(POSITION_BYTES, m_end - at));
        if (m_reader.holds(at, want)) {
            const ChunkedFileReader::View w = m_reader.at(at, want);
            std::copy_n(w.data, w.size, r.bytes.begin());
            r.size = w.size;
            return r;
        }
        const auto got = m_file.readAt(r.bytes.data(), want, at);
        if (!got)
            m_ok = false;
        r.size = got.value_or(0);
        return r;
    }

    // Whether a frame header, a VolPrefix or the end of the data stands at
    // `at`, or a piece shorter than a header that begins like one.
    bool headerStartsAt(uint64_t at, const Peek& p) const
    {
        const uint8_t* d = p.bytes.data();
        if (at >= m_end || p.size == 0)
            return true;
        if (p.size >= 2 && RecordedFrameHeader::hasSyncAt(d))
            return true;
        if (VolPrefix::isAt(d, p.size))
            return true;
        if (m_end - at >= RecordedFrameHeader::SIZE)
            return false;
        if (d[0] == 0xFF)
            return p.size < 2;
        const std::size_t sig = std::min(p.size, VolPrefix::SIGNATURE.size());
        return std::equal(d, d + sig, VolPrefix::SIGNATURE.begin());
    }

    // Whether what follows a frame confirms its length: the next frame, or a
    // header whose sync alone is damaged (its own length leads to a frame).
    bool followedByFrame(uint64_t next)
    {
        const Peek at = peek(next);
        if (!m_ok)
            return false;
        if (headerStartsAt(next, at))
            return true;
        if (at.size < RecordedFrameHeader::SIZE)
            return false;
        const uint64_t after = next + RecordedFrameHeader::SIZE +
                               RecordedFrameHeader::parse(at.bytes.data()).payloadLength();
        if (after > m_end)
            return false;
        const Peek behind = peek(after);
        return m_ok && headerStartsAt(after, behind);
    }

    const FileHandle& m_file;
    uint64_t m_end;
    ChunkedFileReader m_reader;
    bool m_ok = true;
};

} // namespace

void CMPEG4FileIdx::Clear()
{
    m_entries.clear();
}

uint32_t CMPEG4FileIdx::GetFrameOffset(std::size_t i) const
{
    return i < m_entries.size() ? m_entries[i].offset : 0;
}

uint32_t CMPEG4FileIdx::GetFrameLength(std::size_t i) const
{
    return i < m_entries.size() ? m_entries[i].length : 0;
}

bool CMPEG4FileIdx::IsKeyFrame(std::size_t i) const
{
    return i < m_entries.size() && m_entries[i].isKeyFrame();
}

void CMPEG4FileIdx::AddFrame(const RecordedFrameHeader& header, uint64_t offset)
{
    m_lastHeader = header;
    FrameIndexEntry e;
    e.flags = header.isKeyFrame() ? FrameIndexEntry::KEY_FRAME_FLAG : 0;
    e.offset = static_cast<uint32_t>(offset);
    e.length = header.payloadLength();
    m_entries.push_back(e);
}

void CMPEG4FileIdx::SetProgress(uint64_t value, const dvr::ScanProgressCallback& progress)
{
    m_progress.store(value, std::memory_order_relaxed);
    if (progress)
        progress(value, m_fileLength.load(std::memory_order_relaxed));
}

bool CMPEG4FileIdx::HoldsWholeFrame(const std::filesystem::path& path, uint64_t searchBytes)
{
    const FileHandle file = FileHandle::openForReading(path);
    const auto size = file.size();
    if (!size)
        return false;
    const std::optional<uint64_t> end = dataEndOf(file, *size);
    if (!end)
        return false;
    FrameScanner scanner(file, *end);
    const std::optional<uint64_t> first = scanner.start();
    if (!first || *first >= *end)
        return false;
    if (scanner.frameAt(*first))
        return true;
    return scanner.ok() &&
           scanner.resync(*first + 1, [searchBytes](uint64_t at) { return at < searchBytes; })
               .has_value();
}

void CMPEG4FileIdx::TakeTableOf(CMPEG4FileIdx& other)
{
    m_entries = std::move(other.m_entries);
    other.m_entries.clear();
    m_lastHeader = other.m_lastHeader;
    m_skippedBytes = std::exchange(other.m_skippedBytes, 0);
}

int CMPEG4FileIdx::Build(const std::filesystem::path& path,
                         const dvr::ScanProgressCallback& progress, const std::atomic<bool>* abort)
{
    return ScanFile(path, progress, abort) ? 1 : 0;
}

int CMPEG4FileIdx::BuildAndAppend(const std::filesystem::path& path,
                                  const dvr::ScanProgressCallback& progress,
                                  const std::atomic<bool>* abort)
{
    if (!ScanFile(path, progress, abort))
        return 0;
    // Data without a single whole frame is no recording: it keeps no index;
    // only a download's header with no frame behind it yet gets an empty one.
    if (m_entries.empty() && (m_skippedBytes > 0 || !m_behindHeader))
        return 0;
    return AppendIndex(path) ? 1 : 0;
}

bool CMPEG4FileIdx::ScanFile(const std::filesystem::path& path,
                             const dvr::ScanProgressCallback& progress,
                             const std::atomic<bool>* abort)
{
    m_entries.clear();
    m_skippedBytes = 0;
    m_behindHeader = false;
    const FileHandle file = FileHandle::openForReading(path);
    const auto size = file.size();
    if (!size)
        return false;
    const uint64_t length = *size;
    m_progress.store(0, std::memory_order_relaxed);
    m_fileLength.store(length, std::memory_order_relaxed);

    const std::optional<uint64_t> end = dataEndOf(file, length);
    if (!end)
        return false;
    FrameScanner scanner(file, *end);
    const std::optional<uint64_t> first = scanner.start();
    if (!first)
        return false;
    uint64_t p = *first;
    m_behindHeader = p == RecordingFileHeader::SIZE;
    auto aborted = [abort] { return abort && abort->load(std::memory_order_relaxed); };
    while (p < *end) {
        if (aborted()) {
            m_entries.clear();
            return false;
        }
        std::optional<FrameAt> frame = scanner.frameAt(p);
        if (!scanner.ok()) {
            m_entries.clear();
            return false;
        }
        if (!frame) {
            // A damaged frame: go on at the next position that holds a whole
            // frame followed by another (or by the end).
            const uint64_t from = p;
            frame = scanner.resync(p + 1, [&](uint64_t at) {
                SetProgress(at, progress);
                return !aborted();
            });
            if (!scanner.ok() || aborted()) {
                m_entries.clear();
                return false;
            }
            const uint64_t found = frame ? frame->position : *end;
            m_skippedBytes += found - from;
            if (!frame)
                break;
        }
        if (frame->headerAt > MAX_OFFSET)
            break;
        AddFrame(frame->header, frame->headerAt);
        p = frame->next;
        SetProgress(p, progress);
    }
    if (m_progress.load(std::memory_order_relaxed) != length)
        SetProgress(length, progress);
    return true;
}

bool CMPEG4FileIdx::AppendIndex(const std::filesystem::path& path) const
{
    FileHandle file = FileHandle::openForWriting(path);
    const auto size = file.size();
    if (!size)
        return false;
    const uint64_t dataLength = *size;
    // The trailer holds the data length and the count in 32 bits; the entries
    // must lie inside the data the trailer names.
    if (dataLength > MAX_OFFSET || m_entries.size() > MAX_OFFSET)
        return false;
    if (!m_entries.empty()) {
        const FrameIndexEntry& last = m_entries.back();
        if (uint64_t{last.offset} + RecordedFrameHeader::SIZE + last.length > dataLength)
            return false;
    }

    // The gap byte 0 at dataLength, the entries from dataLength + 1, the
    // trailer; written a buffer at a time (one write for a table that fits).
    std::vector<uint8_t> buffer(FrameIndexTrailer::GAP +
                                std::min(m_entries.size(), ENTRIES_PER_CHUNK) *
                                    FrameIndexEntry::SIZE +
                                FrameIndexTrailer::SIZE);
    uint64_t at = dataLength;
    std::size_t used = FrameIndexTrailer::GAP;
    buffer[0] = 0;
    bool ok = true;
    const auto makeRoom = [&](std::size_t bytes) {
        if (used + bytes <= buffer.size())
            return;
        ok = file.writeAt(buffer.data(), used, at);
        at += used;
        used = 0;
    };
    for (std::size_t i = 0; i < m_entries.size() && ok; ++i) {
        makeRoom(FrameIndexEntry::SIZE);
        m_entries[i].serialise(buffer.data() + used);
        used += FrameIndexEntry::SIZE;
    }
    FrameIndexTrailer trailer;
    trailer.dataLength = static_cast<uint32_t>(dataLength);
    trailer.count = static_cast<uint32_t>(m_entries.size());
    trailer.magic = FRAME_INDEX_MAGIC;
    if (ok)
        makeRoom(FrameIndexTrailer::SIZE);
    if (ok) {
        trailer.serialise(buffer.data() + used);
        used += FrameIndexTrailer::SIZE;
        ok = file.writeAt(buffer.data(), used, at);
    }
    if (!ok) {
        // Take back what was written; the data before stays untouched.
        file.truncate(dataLength);
        return false;
    }
    return file.close();
}

IndexLoadResult CMPEG4FileIdx::Load(const std::filesystem::path& path)
{
    m_entries.clear();
    const FileHandle file = FileHandle::openForReading(path);
    const auto size = file.size();
    if (!size)
        return IndexLoadResult::CannotRead;
    const uint64_t fileLength = *size;
    if (fileLength < FrameIndexTrailer::GAP + FrameIndexTrailer::SIZE)
        return IndexLoadResult::NoIndex;

    uint8_t raw[FrameIndexTrailer::SIZE];
    const auto got = file.readAt(raw, sizeof raw, fileLength - FrameIndexTrailer::SIZE);
    if (!got)
        return IndexLoadResult::CannotRead;
    if (*got != sizeof raw)
        return IndexLoadResult::NoIndex;
    const FrameIndexTrailer trailer = FrameIndexTrailer::parse(raw);
    if (!trailer.hasMagic())
        return IndexLoadResult::NoIndex;
    if (trailer.indexedFileLength() != fileLength)
        return IndexLoadResult::BadIndex;
    // Every frame takes at least its header: a count the data cannot hold is
    // a lie, however well the file's length fits it.
    if (uint64_t{trailer.count} * RecordedFrameHeader::SIZE > trailer.dataLength)
        return IndexLoadResult::BadIndex;

    // The table grows with the entries read, a chunk at a time (the buffer
    // no larger than the count needs: the count is checked against the data).
    std::vector<FrameIndexEntry> entries;
    std::vector<uint8_t> buffer(std::min<std::size_t>(ENTRIES_PER_CHUNK, trailer.count) *
                                FrameIndexEntry::SIZE);
    uint64_t at = trailer.entriesOffset();
    uint64_t frameEnd = 0; // where the previous entry's frame ends
    while (entries.size() < trailer.count) {
        const std::size_t n =
            std::min<std::size_t>(ENTRIES_PER_CHUNK, trailer.count - entries.size());
        const std::size_t bytes = n * FrameIndexEntry::SIZE;
        const auto read = file.readAt(buffer.data(), bytes, at);
        if (!read)
            return IndexLoadResult::CannotRead;
        if (*read != bytes)
            return IndexLoadResult::BadIndex;
        for (std::size_t k = 0; k < n; ++k) {
            const FrameIndexEntry e =
                FrameIndexEntry::parse(buffer.data() + k * FrameIndexEntry::SIZE);
            const uint64_t end = uint64_t{e.offset} + RecordedFrameHeader::SIZE + e.length;
            if (e.offset < frameEnd || end > trailer.dataLength)
                return IndexLoadResult::BadIndex;
            frameEnd = end;
            entries.push_back(e);
        }
        at += bytes;
    }
    m_entries = std::move(entries);
    return IndexLoadResult::Loaded;
}

int CMPEG4FileIdx::BuildFromBuffer(const uint8_t* block, std::size_t length)
{
    m_entries.clear();
    if (!block)
        return 1;
    uint64_t p = 0;
    while (p < length) {
        const uint64_t remaining = length - p;
        const std::size_t available =
            static_cast<std::size_t>(std::min<uint64_t>(remaining, POSITION_BYTES));
        const StepResult r = examinePosition(block + p, available, remaining);
        const uint64_t headerAt = p + r.headerOffset;
        if (r.step != Step::Frame || headerAt > MAX_OFFSET)
            break;
        AddFrame(r.header, headerAt);
        p = headerAt + RecordedFrameHeader::SIZE + r.header.payloadLength();
    }
    return 1;
}
