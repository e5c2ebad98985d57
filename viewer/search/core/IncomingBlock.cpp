/*
 * Keeps the buffer at the bytes received plus one open piece: nextPiece() opens it, received()
 * cuts it back to what came, so the two must alternate.
 */
#include "viewer/search/core/IncomingBlock.h"

#include <algorithm>
#include <utility>

namespace dvr {

std::span<uint8_t> IncomingBlock::nextPiece()
{
    const std::size_t piece = std::min(m_length - m_have, kPiece);
    const std::size_t need = m_have + piece;
    if (m_bytes.capacity() < need)
        m_bytes.reserve(std::min(m_length, std::max(2 * m_bytes.capacity(), need)));
    m_bytes.resize(need);
    return std::span<uint8_t>(m_bytes).subspan(m_have, piece);
}

void IncomingBlock::received(std::size_t n)
{
    // A count larger than the open piece is cut to it.
    m_have += std::min(n, m_bytes.size() - m_have);
    m_bytes.resize(m_have);
}

std::vector<uint8_t> IncomingBlock::take()
{
    m_length = 0;
    m_have = 0;
    return std::exchange(m_bytes, {});
}

} // namespace dvr
