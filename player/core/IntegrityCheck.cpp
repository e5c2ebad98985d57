/*
 * Decides whether a backup still matches the sums stored in its header. Open reads the header and
 * settles the cases it can: no marker, a wrong header check or a file too short. Only when it
 * leaves no verdict does SumData read the data, piece by piece, and compare its byte sum with the
 * stored one. SumData can be called in either case, as it returns a header verdict unchanged.
 */
#include "player/core/IntegrityCheck.h"

#include "media/RecordingFileHeader.h"

#include <algorithm>
#include <array>
#include <vector>

#if !defined(DVR_INTEGRITY_MARKER) || !defined(DVR_INTEGRITY_ADDEND)
#error "DVR_INTEGRITY_MARKER and DVR_INTEGRITY_ADDEND must be defined by the build"
#endif
// Keeps the casts in BackupIntegrityKeys from silently cutting a larger build value.
static_assert(DVR_INTEGRITY_MARKER <= 0xFFFFFFFFull && DVR_INTEGRITY_ADDEND <= 0xFFFFFFFFull,
              "the integrity marker and addend are 32-bit values");

namespace dvr::player {

namespace {

// RecordingFileHeader::headerCheck, taken as 0 in its own sum.
constexpr std::size_t kHeaderCheckAt = 168;
// The data is read in pieces of this many whole blocks.
constexpr std::size_t kReadBytes = 1024 * IntegrityCheck::kBlockBytes;

} // namespace

IntegrityKeys BackupIntegrityKeys()
{
    return {static_cast<uint32_t>(DVR_INTEGRITY_MARKER), static_cast<uint32_t>(DVR_INTEGRITY_ADDEND)};
}

const char* IntegrityVerdictText(IntegrityVerdict verdict)
{
    switch (verdict) {
    case IntegrityVerdict::NoWatermark:
        return NO_WATERMARK_TEXT;
    case IntegrityVerdict::Manipulated:
        return MANIPULATION_DETECTED_TEXT;
    case IntegrityVerdict::Intact:
        break;
    }
    return NO_MANIPULATION_TEXT;
}

uint32_t AddByteSum(uint32_t sum, std::span<const uint8_t> bytes)
{
    for (const uint8_t b : bytes)
        sum += b;
    return sum;
}

uint32_t HeaderCheckValue(std::span<const uint8_t> header, uint32_t addend)
{
    // For a full header this sums bytes 0 to 167 and then the 852 bytes from 172 to 1023. The
    // limits also keep a shorter span from being read past its end.
    const std::size_t end = std::min<std::size_t>(header.size(), IntegrityCheck::kHeaderBytes);
    uint32_t sum = AddByteSum(0, header.first(std::min(end, kHeaderCheckAt)));
    if (end > kHeaderCheckAt + 4)
        sum = AddByteSum(sum, header.subspan(kHeaderCheckAt + 4, end - kHeaderCheckAt - 4));
    // Unsigned arithmetic wraps: with an addend of 10, an odd sum of 7 gives 17 and an even sum of
    // 6 gives 4294967292.
    return sum % 2 == 1 ? sum + addend : sum - addend;
}

IntegrityCheck IntegrityCheck::Open(const std::filesystem::path& path, const IntegrityKeys& keys)
{
    IntegrityCheck check;
    check.m_file = FileHandle::openForReading(path);
    if (!check.m_file.isOpen())
        return check;
    check.m_opened = true;

    std::array<uint8_t, kHeaderBytes> header{};
    const std::optional<std::size_t> read = check.m_file.readAt(header.data(), header.size(), 0);
    const std::optional<uint64_t> size = check.m_file.size();
    // Bytes beyond what was read are 0 in the buffer.
    const RecordingFileHeader fields = RecordingFileHeader::parse(header.data());
    // The length test comes with the marker test because the zero-filled rest of a short header
    // must not be taken for stored fields. A failed read ends here too.
    if (!read || !size || *read < kMarkedBytes || fields.integrityMarker != keys.marker) {
        check.m_verdict = IntegrityVerdict::NoWatermark;
        return check;
    }
    check.m_dataLength = fields.dataLength;
    check.m_dataSum = fields.dataSum;
    // A marked file that lacks part of its header or its data has lost bytes.
    if (*read < kHeaderBytes || HeaderCheckValue(header, keys.addend) != fields.headerCheck ||
        *size < kHeaderBytes + check.m_dataLength)
        check.m_verdict = IntegrityVerdict::Manipulated;
    return check;
}

std::optional<IntegrityVerdict> IntegrityCheck::SumData(std::atomic<uint64_t>& blocksDone,
                                                        const std::atomic<bool>& abort) const
{
    // Returns before `blocksDone` or `abort` is touched, so progress stays as the caller left it.
    if (m_verdict)
        return m_verdict;
    if (!m_file.isOpen())
        return IntegrityVerdict::Manipulated;
    // At most 1 MiB, and at least one byte when there is no data. In that case the loop does not
    // run and the stored sum must be 0.
    std::vector<uint8_t> buffer(std::min<std::size_t>(kReadBytes, std::max<uint32_t>(m_dataLength, 1)));
    uint32_t sum = 0;
    uint64_t done = 0;
    blocksDone = 0;
    while (done < m_dataLength) {
        // Looked at once per piece, so an abort waits for at most one read and its sum.
        if (abort)
            return std::nullopt;
        const std::size_t want =
            static_cast<std::size_t>(std::min<uint64_t>(buffer.size(), m_dataLength - done));
        const std::optional<std::size_t> read = m_file.readAt(buffer.data(), want, kHeaderBytes + done);
        // The file shrank or cannot be read: its data is not what was summed.
        if (!read || *read != want)
            return IntegrityVerdict::Manipulated;
        sum = AddByteSum(sum, std::span(buffer.data(), want));
        done += want;
        // Whole blocks only: with 2500 bytes of data the counter ends at 2, though the last 452
        // bytes are in the sum.
        blocksDone = done / kBlockBytes;
    }
    return sum == m_dataSum ? IntegrityVerdict::Intact : IntegrityVerdict::Manipulated;
}

} // namespace dvr::player
