/*
 * Writes an AVI file front to back although its header depends on totals known only at the end.
 * Open reserves a zeroed header area in the stream buffer; AppendChunk then adds each frame to the
 * stream and its entry to a separate index, because the index must follow all the frames. Close
 * copies the index behind them, flushes, writes the real header over the reserved area and commits
 * the replacement file. A write failure ends the writer through Fail, while reaching the size
 * limit only refuses the frame and still allows Close.
 */
#include "player/core/CH264AviWriter.h"

#include "platform/bytes/Bytes.h"

#include <algorithm>
#include <cstring>

namespace dvr::player {

namespace {

// Appends to the stream file in blocks of this size; the index is copied
// into it in blocks of the same size.
constexpr std::size_t kStreamBufferBytes = 4u << 20;
constexpr std::size_t kIndexBufferBytes = 1u << 20;

constexpr uint32_t kAvihFlagHasIndex = 0x10;
constexpr uint32_t kStreamScale = 1000;
constexpr uint32_t kSuggestedBufferSize = 0xFFFF;
constexpr uint32_t kQuality = 10000;
constexpr uint16_t kBitsPerPixel = 24;

// NAL unit types that start a key frame: an IDR slice, or the sequence
// parameter set a key frame carries in front of its slices.
constexpr uint8_t kNalTypeMask = 0x1F;
constexpr uint8_t kNalIdrSlice = 5;
constexpr uint8_t kNalSequenceParameterSet = 7;

// Sizes of the lists and chunks of the header area.
constexpr uint32_t kHdrlSize = 4588;
// A list's size counts its four-byte type and its chunks with their eight-byte heads: 4 + (8 + 56)
// + (8 + 40) + (8 + 4120) = 4244. The enclosing list likewise gives 4 + (8 + 56) + (8 + 4244) + (8
// + 260) = 4588, so changing one size means changing those around it.
constexpr uint32_t kStrlSize = 4244;
constexpr uint32_t kAvihSize = 56;
constexpr uint32_t kStrhSize = 56;
constexpr uint32_t kStrfSize = 40;
constexpr uint32_t kStrlJunkSize = 4120;
constexpr uint32_t kOdmlSize = 260;
constexpr uint32_t kDmlhSize = 248;
// Fills the header area up: 12 bytes of RIFF head, 8 + 4588 for the list and 8 + 1528 here make
// 6144.
constexpr uint32_t kHeaderJunkSize = 1528;

// RIFF chunks start at even offsets, so an odd length takes one more byte: 5 becomes 6, 6 stays 6.
uint64_t padded(std::size_t length)
{
    return (static_cast<uint64_t>(length) + 1) & ~uint64_t{1};
}

// Writes fourccs and little-endian words one after another.
class HeaderBytes {
public:
    // Keeps a bare pointer and checks no bounds. The buffer must be zeroed beforehand, because
    // skip and the tail of junk only move the position.
    explicit HeaderBytes(uint8_t* out) : m_out(out) {}
    // The array type admits four-character literals only, their terminator being the fifth
    // element.
    void fourcc(const char (&code)[5])
    {
        std::memcpy(m_out + m_at, code, 4);
        m_at += 4;
    }
    void u32(uint32_t value)
    {
        dvr::putLE32(m_out + m_at, value);
        m_at += 4;
    }
    void u16(uint16_t value)
    {
        dvr::putLE16(m_out + m_at, value);
        m_at += 2;
    }
    // The identification text, then zeros, `size` bytes in all.
    void junk(uint32_t size)
    {
        constexpr std::size_t text = sizeof CH264AviWriter::kIdentification - 1;
        static_assert(text <= 80);
        std::memcpy(m_out + m_at, CH264AviWriter::kIdentification, text);
        m_at += size;
    }
    void skip(uint32_t size) { m_at += size; }
    std::size_t at() const { return m_at; }

private:
    uint8_t* m_out;
    std::size_t m_at = 0;
};

} // namespace

// A caller can lower the limit but not raise it, since the file's sizes and offsets are stored in
// 32-bit fields.
CH264AviWriter::CH264AviWriter(uint64_t maxRiffSize)
    : m_maxRiffSize(std::min(maxRiffSize, kMaxRiffSize))
{
}

CH264AviWriter::~CH264AviWriter() = default;

// Drops at most three zero bytes from the end: 100 bytes ending in four zeros give 97. Only the
// index entry uses this length; the chunk header keeps the full one.
uint32_t CH264AviWriter::TrimmedLength(std::span<const uint8_t> data)
{
    std::size_t length = data.size();
    for (int zeros = 0; zeros < 3 && length > 0 && data[length - 1] == 0; ++zeros)
        --length;
    return static_cast<uint32_t>(length);
}

// For 00 00 00 01 65 the byte at 4 is 0x65, and its low five bits give 5, an IDR slice; 0x67 gives
// 7, also a key frame, while 0x41 gives 1 and no flag. Data too short to hold that byte is not a
// key frame.
uint32_t CH264AviWriter::KeyFrameFlags(std::span<const uint8_t> data)
{
    // The header of the first NAL unit: behind a three-byte start code, else
    // at byte 4 (behind the usual four-byte one).
    const std::size_t at = data.size() > 3 && data[0] == 0 && data[1] == 0 && data[2] == 1 ? 3 : 4;
    if (data.size() <= at)
        return 0;
    const uint8_t type = data[at] & kNalTypeMask;
    return type == kNalIdrSlice || type == kNalSequenceParameterSet ? kKeyFrameFlag : 0;
}

// 2500 (25 frames per second) gives 40000 and 3000 gives 33333, the fraction being dropped. The
// clamp also rules out a division by zero.
uint32_t CH264AviWriter::MicrosecondsPerFrame(uint32_t framesPerSecondTimes100)
{
    const uint32_t rate = std::clamp(framesPerSecondTimes100, kMinFramesPerSecond * 100,
                                     kMaxFramesPerSecond * 100);
    return 100'000'000u / rate;
}

// The size field of the RIFF head for the frames so far. That field leaves out its own 8-byte
// head, and the 8-byte head of the index chunk makes up for exactly that, so neither appears in
// the sum.
uint64_t CH264AviWriter::RiffSize() const
{
    return uint64_t{m_frames} * kIndexEntryBytes + m_moviBytes + kFirstChunkOffset;
}

// Drops the unfinished output and the buffers, and returns false so that callers can return its
// result directly. Later calls find the writer closed, and the status set here survives them.
bool CH264AviWriter::Fail(Status status)
{
    m_status = status;
    m_open = false;
    m_stream.discard();
    m_index = {};
    m_streamBuffer = {};
    m_indexBuffer = {};
    return false;
}

bool CH264AviWriter::NotOpen()
{
    // An earlier failure stays the one reported.
    if (m_status == Status::Ok)
        m_status = Status::NotOpen;
    return false;
}

bool CH264AviWriter::Open(const std::filesystem::path& target, uint32_t width, uint32_t height,
                          std::span<const uint8_t> firstFrame)
{
    m_stream.discard();
    m_frames = 0;
    m_moviBytes = 0;
    // Index offsets count from the "movi" type code, which lies four bytes before the first chunk.
    m_nextOffset = 4;
    m_microsecondsPerFrame = kInitialMicrosecondsPerFrame;
    m_width = width;
    m_height = height;
    const std::filesystem::path folder =
        target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");
    // What a conversion killed in this folder left (where files cannot be made
    // without a name) goes before the next one starts.
    dvr::paths::ReplacementFile::removeStaleTemporaries(folder, target.extension().string());
    // The stream is a replacement for the target, which takes its name only at the commit in
    // Close.
    m_stream = dvr::paths::ReplacementFile::create(target);
    m_index = dvr::paths::ScratchFile::create(folder);
    if (!m_stream.isOpen() || !m_index.isOpen())
        return Fail(Status::CannotCreate);
    m_status = Status::Ok;
    m_open = true;
    m_streamBuffer.clear();
    m_streamBuffer.reserve(kStreamBufferBytes);
    m_indexBuffer.clear();
    m_indexBuffer.reserve(kIndexBufferBytes);

    // The header area and the "movi" list header are filled in by Close.
    m_streamBuffer.resize(kFirstChunkOffset, 0);
    // The first frame is flagged as a key frame without looking at its bytes, unlike those passed
    // to AddFrame.
    return AppendChunk(firstFrame, kKeyFrameFlag);
}

bool CH264AviWriter::AddFrame(std::span<const uint8_t> data)
{
    if (!m_open)
        return NotOpen();
    return AppendChunk(data, KeyFrameFlags(data));
}

bool CH264AviWriter::AppendChunk(std::span<const uint8_t> data, uint32_t flags)
{
    const uint64_t chunk = kChunkHeaderBytes + padded(data.size());
    // Tested before a byte is stored and with the frame's index entry included, so a refused frame
    // leaves the stream, index and counters in step.
    if (RiffSize() + chunk + kIndexEntryBytes > m_maxRiffSize) {
        m_status = Status::TooLarge;
        return false;
    }
    uint8_t header[kChunkHeaderBytes];
    std::memcpy(header, "00dc", 4);
    // The size field holds the unpadded length, while the counters below include the pad byte: a
    // 5-byte frame is stored with size 5 but advances them by the chunk header plus 6.
    dvr::putLE32(header + 4, static_cast<uint32_t>(data.size()));
    static constexpr uint8_t kPad = 0;
    if (!Append(header, sizeof header) || !Append(data.data(), data.size()) ||
        (data.size() % 2 != 0 && !Append(&kPad, 1)))
        return false;

    uint8_t entry[kIndexEntryBytes];
    std::memcpy(entry, "00dc", 4);
    dvr::putLE32(entry + 4, flags);
    dvr::putLE32(entry + 8, static_cast<uint32_t>(m_nextOffset));
    dvr::putLE32(entry + 12, TrimmedLength(data));
    m_indexBuffer.insert(m_indexBuffer.end(), entry, entry + sizeof entry);
    if (m_indexBuffer.size() >= kIndexBufferBytes && !FlushIndex())
        return false;

    // The counters move only after both the frame and its entry were accepted; the header and the
    // next index offset are derived from them.
    ++m_frames;
    m_moviBytes += chunk;
    m_nextOffset += chunk;
    return true;
}

// Splits data across as many buffers as it needs, so a frame may be larger than the free space. A
// full buffer is written only when more bytes arrive, which is why Close needs a last flush.
bool CH264AviWriter::Append(const void* data, std::size_t length)
{
    const auto* bytes = static_cast<const uint8_t*>(data);
    while (length > 0) {
        if (m_streamBuffer.size() == kStreamBufferBytes && !FlushStream())
            return false;
        const std::size_t take = std::min(length, kStreamBufferBytes - m_streamBuffer.size());
        m_streamBuffer.insert(m_streamBuffer.end(), bytes, bytes + take);
        bytes += take;
        length -= take;
    }
    return true;
}

bool CH264AviWriter::FlushStream()
{
    if (!m_stream.append(m_streamBuffer.data(), m_streamBuffer.size()))
        return Fail(Status::WriteFailed);
    m_streamBuffer.clear();
    return true;
}

bool CH264AviWriter::FlushIndex()
{
    if (!m_index.append(m_indexBuffer.data(), m_indexBuffer.size()))
        return Fail(Status::WriteFailed);
    m_indexBuffer.clear();
    return true;
}

// Must run before the final FlushStream, since it goes through the same stream buffer as the
// frames.
bool CH264AviWriter::CopyIndex()
{
    uint8_t head[8];
    std::memcpy(head, "idx1", 4);
    dvr::putLE32(head + 4, m_frames * kIndexEntryBytes);
    if (!Append(head, sizeof head))
        return false;
    // The entries set aside so far, then those still in memory.
    std::vector<uint8_t> block(std::min<uint64_t>(m_index.appended(), kStreamBufferBytes));
    for (uint64_t at = 0; at < m_index.appended();) {
        const std::size_t want = static_cast<std::size_t>(
            std::min<uint64_t>(block.size(), m_index.appended() - at));
        const std::optional<std::size_t> read = m_index.readAt(block.data(), want, at);
        // A short read would leave a hole in the index, so it fails the whole file.
        if (!read || *read != want)
            return Fail(Status::WriteFailed);
        if (!Append(block.data(), want))
            return false;
        at += want;
    }
    // The buffered entries are the newest, and the index must keep the order of the frames.
    return Append(m_indexBuffer.data(), m_indexBuffer.size());
}

// Reads the final frame count and byte totals, so it belongs after the last frame. Fields are
// written strictly in file order, and each list or chunk must fill exactly the size it states.
std::array<uint8_t, CH264AviWriter::kHeaderBytes>
CH264AviWriter::WriteHeader(uint32_t microsecondsPerFrame) const
{
    std::array<uint8_t, kHeaderBytes> bytes{};
    HeaderBytes h(bytes.data());
    h.fourcc("RIFF");
    h.u32(static_cast<uint32_t>(RiffSize()));
    h.fourcc("AVI ");

    h.fourcc("LIST");
    h.u32(kHdrlSize);
    h.fourcc("hdrl");
    h.fourcc("avih");
    h.u32(kAvihSize);
    h.u32(microsecondsPerFrame);
    h.u32(0); // maximum bytes per second
    h.u32(0); // padding granularity
    h.u32(kAvihFlagHasIndex);
    h.u32(m_frames);
    h.u32(0); // initial frames
    h.u32(1); // streams
    h.u32(0); // suggested buffer size
    h.u32(m_width);
    h.u32(m_height);
    h.skip(16); // reserved

    h.fourcc("LIST");
    h.u32(kStrlSize);
    h.fourcc("strl");
    h.fourcc("strh");
    h.u32(kStrhSize);
    h.fourcc("vids");
    h.fourcc("x264");
    h.u32(0); // flags
    h.u16(0); // priority
    h.u16(0); // language
    h.u32(0); // initial frames
    h.u32(kStreamScale);
    // The rate is this value divided by the scale: 40000 microseconds give 25 * 1000 over 1000, so
    // 25 frames per second.
    h.u32(microsecondsPerFrame == 0 ? 0 : (1'000'000u / microsecondsPerFrame) * kStreamScale);
    h.u32(0); // start
    h.u32(m_frames);
    h.u32(kSuggestedBufferSize);
    h.u32(kQuality);
    h.u32(0); // sample size
    h.u16(0);
    h.u16(0);
    h.u16(static_cast<uint16_t>(m_width));
    h.u16(static_cast<uint16_t>(m_height));

    h.fourcc("strf");
    h.u32(kStrfSize);
    h.u32(kStrfSize); // size of the bitmap information header
    h.u32(m_width);
    h.u32(m_height);
    h.u16(1); // planes
    h.u16(kBitsPerPixel);
    h.fourcc("H264");
    h.u32(m_width * m_height * 6);
    h.skip(16); // resolution and colour counts

    h.fourcc("JUNK");
    h.u32(kStrlJunkSize);
    h.junk(kStrlJunkSize);

    h.fourcc("LIST");
    h.u32(kOdmlSize);
    h.fourcc("odml");
    h.fourcc("dmlh");
    h.u32(kDmlhSize);
    h.u32(1);
    h.skip(kDmlhSize - 4);

    h.fourcc("JUNK");
    h.u32(kHeaderJunkSize);
    h.junk(kHeaderJunkSize);
    return bytes;
}

bool CH264AviWriter::Close(uint32_t framesPerSecondTimes100)
{
    if (!m_open)
        return NotOpen();
    // Clears a TooLarge left by a refused frame, so that a successful close reports Ok.
    m_status = Status::Ok;
    m_microsecondsPerFrame = MicrosecondsPerFrame(framesPerSecondTimes100);
    // After this the reserved zeros are in the file even for a short recording, and the header can
    // be written over them.
    if (!CopyIndex() || !FlushStream())
        return false;

    const std::array<uint8_t, kHeaderBytes> header = WriteHeader(m_microsecondsPerFrame);
    uint8_t movi[12];
    std::memcpy(movi, "LIST", 4);
    // The list size includes the four bytes of the "movi" type code.
    dvr::putLE32(movi + 4, static_cast<uint32_t>(m_moviBytes + 4));
    std::memcpy(movi + 8, "movi", 4);
    if (!m_stream.writeAt(header.data(), header.size(), 0) ||
        !m_stream.writeAt(movi, sizeof movi, kHeaderBytes))
        return Fail(Status::WriteFailed);

    m_index = {};
    m_streamBuffer = {};
    m_indexBuffer = {};
    // The commit is the last step that can fail, so the target is replaced only by a file whose
    // header and index are already written.
    const dvr::paths::AtomicWriteResult moved = m_stream.commit();
    if (moved != dvr::paths::AtomicWriteResult::ok)
        return Fail(moved == dvr::paths::AtomicWriteResult::renameFailed ? Status::RenameFailed
                                                                         : Status::WriteFailed);
    m_open = false;
    return true;
}

} // namespace dvr::player
