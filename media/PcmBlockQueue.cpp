/*
 * Holds copies of sound blocks in a deque under one mutex. Both appends go through appendLocked,
 * which needs its caller to hold that mutex. Every removal, whether by eviction, pop or clear,
 * signals m_taken so that WaitForCountAtMost looks at the count again. AppendIfCurrent compares
 * the generation and appends under one lock, so no Clear can slip in between.
 */
#include "media/PcmBlockQueue.h"

#include <algorithm>
#include <cstring>

namespace dvr {

// A capacity of 0 is raised to 1; with 0, appendLocked would call pop_front on an empty deque.
PcmBlockQueue::PcmBlockQueue(size_t capacity) : m_capacity(std::max<size_t>(capacity, 1)) {}

size_t PcmBlockQueue::appendLocked(std::span<const uint8_t> block)
{
    if (m_blocks.size() >= m_capacity) {
        m_blocks.pop_front();
        m_taken.notify_all();
    }
    m_blocks.emplace_back(block.begin(), block.end());
    return m_blocks.size();
}

size_t PcmBlockQueue::Append(std::span<const uint8_t> block)
{
    std::lock_guard lock(m_mutex);
    return appendLocked(block);
}

std::optional<size_t> PcmBlockQueue::AppendIfCurrent(uint64_t generation,
                                                     std::span<const uint8_t> block)
{
    std::lock_guard lock(m_mutex);
    if (generation != m_generation)
        return std::nullopt;
    return appendLocked(block);
}

int32_t PcmBlockQueue::PopInto(uint8_t* out, int32_t capacity)
{
    std::lock_guard lock(m_mutex);
    if (m_blocks.empty() || !out || capacity <= 0)
        return 0;
    const std::vector<uint8_t>& block = m_blocks.front();
    const size_t length = std::min(block.size(), static_cast<size_t>(capacity));
    if (length > 0)
        std::memcpy(out, block.data(), length);
    // A block of 0 bytes is removed too and returns 0, so a result of 0 does not prove that the
    // queue was empty.
    m_blocks.pop_front();
    m_taken.notify_all();
    return static_cast<int32_t>(length);
}

uint64_t PcmBlockQueue::Clear()
{
    std::lock_guard lock(m_mutex);
    m_blocks.clear();
    m_taken.notify_all();
    return ++m_generation;
}

uint64_t PcmBlockQueue::Generation() const
{
    std::lock_guard lock(m_mutex);
    return m_generation;
}

size_t PcmBlockQueue::Count() const
{
    std::lock_guard lock(m_mutex);
    return m_blocks.size();
}

bool PcmBlockQueue::WaitForCountAtMost(size_t count, std::chrono::milliseconds limit)
{
    std::unique_lock lock(m_mutex);
    return m_taken.wait_for(lock, limit, [&] { return m_blocks.size() <= count; });
}

} // namespace dvr
