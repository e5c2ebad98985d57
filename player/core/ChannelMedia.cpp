/*
 * Reads a recording's leading header and reduces it to the flags the player needs.
 */
#include "player/core/ChannelMedia.h"

#include "media/RecordingFileHeader.h"

#include <array>

namespace dvr::player {

RecordingHeaderFlags ReadRecordingHeaderFlags(const FileHandle& file)
{
    // The defaults are what the early return hands back, so a failed read also counts as no
    // header.
    RecordingHeaderFlags flags;
    std::array<uint8_t, RecordingFileHeader::DEFINED_SIZE> raw{};
    const auto got = file.readAt(raw.data(), raw.size(), 0);
    if (!got || *got != raw.size() || !RecordingFileHeader::hasMagicAt(raw.data(), *got))
        return flags;
    const RecordingFileHeader header = RecordingFileHeader::parse(raw.data());
    flags.hasHeader = true;
    flags.interlaced = header.isInterlaced();
    flags.timeZone = header.hasUtcTime() ? CaptionTimeZone::Utc : CaptionTimeZone::Local;
    return flags;
}

} // namespace dvr::player
