/*
 * Reads the length in front of a stream block and checks that the frames found in the block end
 * inside it. Neither function keeps state or changes the data.
 */
#include "viewer/live/StreamBlock.h"

#include "media/RecordedFrameHeader.h"
#include "media/VolPrefix.h"

namespace dvr {

int32_t parseStreamBlockLength(std::span<const uint8_t, kBlockLengthDigits> digits)
{
    size_t at = 0;
    // Skips blanks and the control characters from tab to carriage return. Two blanks followed by
    // "-12abc" read as -12, and eight blanks as 0.
    while (at < digits.size() && (digits[at] == ' ' || (digits[at] >= '\t' && digits[at] <= '\r')))
        ++at;
    bool negative = false;
    if (at < digits.size() && (digits[at] == '+' || digits[at] == '-'))
        negative = digits[at++] == '-';
    int32_t value = 0; // eight characters hold at most 99999999
    for (; at < digits.size() && digits[at] >= '0' && digits[at] <= '9'; ++at)
        value = value * 10 + (digits[at] - '0');
    return negative ? -value : value;
}

BlockFrames checkBlockFrames(std::span<const uint8_t> block,
                             const std::vector<FrameIndexEntry>& entries)
{
    uint64_t end = 0;
    if (!entries.empty()) {
        const FrameIndexEntry& last = entries.back();
        // The sum is made in 64 bits so that a huge length cannot wrap round and seem to fit.
        end = uint64_t{last.offset} + RecordedFrameHeader::SIZE + last.length;
    }
    // Must precede the subtraction below, which would underflow for an end behind the block.
    if (end > block.size())
        return BlockFrames::Overrun;
    uint64_t position = end;
    const size_t remaining = block.size() - static_cast<size_t>(position);
    if (VolPrefix::isAt(block.data() + position, remaining)) {
        if (remaining < VolPrefix::SIZE)
            return BlockFrames::Overrun;
        position += VolPrefix::SIZE;
    }
    const size_t left = block.size() - static_cast<size_t>(position);
    // A frame that fitted would have been taken by the scan: a header here is cut off.
    if (left >= 2 && RecordedFrameHeader::hasSyncAt(block.data() + position))
        return BlockFrames::Overrun;
    return BlockFrames::Whole;
}

} // namespace dvr
