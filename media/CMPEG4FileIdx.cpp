#include "media/CMPEG4FileIdx.h"

#include "media/ChunkedFileReader.h"
#include "media/FileHandle.h"
#include "media/FrameIndexTrailer.h"
#include "media/RecordingFileHeader.h"
#include "media/VolPrefix.h"

#include <algorithm>
#include <limits>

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

// Where the frames of a file begin: behind the 1024-byte file header, unless the
// file has no header magic and begins with a frame or a VolPrefix (a live
// recording that was cut off before its index was written).
uint64_t scanStart(const uint8_t* head, std::size_t available)
{
    if (RecordingFileHeader::hasMagicAt(head, available))
        return RecordingFileHeader::SIZE;
    const bool startsWithFrame = available >= 2 && RecordedFrameHeader::hasSyncAt(head);
    if (startsWithFrame || VolPrefix::isAt(head, available))
        return 0;
    return RecordingFileHeader::SIZE;
}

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
    return AppendIndex(path) ? 1 : 0;
}

bool CMPEG4FileIdx::ScanFile(const std::filesystem::path& path,
                             const dvr::ScanProgressCallback& progress,
                             const std::atomic<bool>* abort)
{
    m_entries.clear();
    const FileHandle file = FileHandle::openForReading(path);
    const auto size = file.size();
    if (!size)
        return false;
    const uint64_t length = *size;
    m_progress.store(0, std::memory_order_relaxed);
    m_fileLength.store(length, std::memory_order_relaxed);

    ChunkedFileReader reader(file, length);
    const ChunkedFileReader::View head = reader.at(0, POSITION_BYTES);
    if (!head.ok)
        return false;
    uint64_t p = scanStart(head.data, head.size);
    while (p < length) {
        if (abort && abort->load(std::memory_order_relaxed)) {
            m_entries.clear();
            return false;
        }
        const ChunkedFileReader::View v = reader.at(p, POSITION_BYTES);
        if (!v.ok) {
            m_entries.clear();
            return false;
        }
        const StepResult r = examinePosition(v.data, v.size, length - p);
        const uint64_t headerAt = p + r.headerOffset;
        if (r.step != Step::Frame || headerAt > MAX_OFFSET) {
            // A bad header costs the entry before it: the frame in front of
            // garbage is taken as damaged too. A frame cut off by the end of
            // the file is left out alone.
            if (r.step == Step::BadSync && !m_entries.empty())
                m_entries.pop_back();
            break;
        }
        AddFrame(r.header, headerAt);
        p = headerAt + RecordedFrameHeader::SIZE + r.header.payloadLength();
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

    // The gap byte 0 at dataLength, the entries from dataLength + 1, the trailer.
    std::vector<uint8_t> buffer(FrameIndexTrailer::GAP + ENTRIES_PER_CHUNK * FrameIndexEntry::SIZE);
    uint64_t at = dataLength;
    std::size_t used = FrameIndexTrailer::GAP;
    buffer[0] = 0;
    bool ok = true;
    for (std::size_t i = 0; i < m_entries.size() && ok; ++i) {
        m_entries[i].serialise(buffer.data() + used);
        used += FrameIndexEntry::SIZE;
        if (used + FrameIndexEntry::SIZE > buffer.size()) {
            ok = file.writeAt(buffer.data(), used, at);
            at += used;
            used = 0;
        }
    }
    FrameIndexTrailer trailer;
    trailer.dataLength = static_cast<uint32_t>(dataLength);
    trailer.count = static_cast<uint32_t>(m_entries.size());
    trailer.magic = FRAME_INDEX_MAGIC;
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

    std::vector<FrameIndexEntry> entries;
    entries.reserve(trailer.count);
    std::vector<uint8_t> buffer(ENTRIES_PER_CHUNK * FrameIndexEntry::SIZE);
    uint64_t at = trailer.entriesOffset();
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
            if (uint64_t{e.offset} + RecordedFrameHeader::SIZE + e.length > trailer.dataLength)
                return IndexLoadResult::BadIndex;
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
