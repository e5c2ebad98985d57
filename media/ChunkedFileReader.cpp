/*
 * Serves short views of a file from one buffer, which at() refills when holds() finds the wanted
 * bytes missing. m_bufferOffset and m_bufferLength say which part of the file the buffer has, and
 * must change together with its contents.
 */
#include "media/ChunkedFileReader.h"

#include <algorithm>
#include <cassert>

namespace dvr {

ChunkedFileReader::ChunkedFileReader(const FileHandle& file, uint64_t end, std::size_t chunk)
    : m_file(file), m_end(end),
      m_buffer(static_cast<std::size_t>(std::min<uint64_t>(chunk, end)))
{
}

ChunkedFileReader::View ChunkedFileReader::at(uint64_t offset, std::size_t want)
{
    if (offset >= m_end)
        return {nullptr, 0, true};
    // With an end of 100, asking for 20 bytes at offset 90 needs only 10.
    const std::size_t needed = static_cast<std::size_t>(std::min<uint64_t>(want, m_end - offset));
    assert(needed <= m_buffer.size());
    if (!holds(offset, want)) {
        const std::size_t length =
            static_cast<std::size_t>(std::min<uint64_t>(m_buffer.size(), m_end - offset));
        const auto got = m_file.readAt(m_buffer.data(), length, offset);
        m_bufferOffset = offset;
        // A failed read leaves a length of 0, so the next call reads again instead of serving
        // stale bytes.
        m_bufferLength = got.value_or(0);
        if (!got)
            return {nullptr, 0, false};
    }
    const std::size_t start = static_cast<std::size_t>(offset - m_bufferOffset);
    return {m_buffer.data() + start, std::min(needed, m_bufferLength - start), true};
}

bool ChunkedFileReader::holds(uint64_t offset, std::size_t want) const
{
    if (offset >= m_end)
        return true;
    const std::size_t needed = static_cast<std::size_t>(std::min<uint64_t>(want, m_end - offset));
    // The order of the tests keeps the unsigned subtractions from wrapping around.
    return offset >= m_bufferOffset && offset - m_bufferOffset <= m_bufferLength &&
           m_bufferLength - (offset - m_bufferOffset) >= needed;
}

} // namespace dvr
