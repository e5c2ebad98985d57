#pragma once
// The queue of decoded sound between an audio thread (the producer) and a
// sound output's callback (the consumer): first in, first out, at most
// `capacity` blocks; a block appended to a full queue pushes the oldest out.
//
// Emptying the queue starts a new generation: a producer that decoded a block
// before someone emptied the queue (a channel switch, a seek) appends it with
// AppendIfCurrent and the stale block is dropped instead of played.
//
// Threads: every operation is safe from any thread; one lock guards the blocks,
// the count and the generation together.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

namespace dvr {

class PcmBlockQueue {
public:
    explicit PcmBlockQueue(size_t capacity);
    PcmBlockQueue(const PcmBlockQueue&) = delete;
    PcmBlockQueue& operator=(const PcmBlockQueue&) = delete;

    size_t capacity() const { return m_capacity; }

    // Appends a copy of `block`, dropping the oldest block when the queue
    // already held `capacity`. Returns the count afterwards.
    size_t Append(std::span<const uint8_t> block);
    // The same, only while the generation is still `generation`; nullopt (and
    // nothing appended) when the queue has been emptied since.
    std::optional<size_t> AppendIfCurrent(uint64_t generation, std::span<const uint8_t> block);

    // Copies the oldest block into `out` (at most `capacity` bytes; a longer
    // block is cut) and removes it. Returns the bytes copied; 0 when empty.
    int32_t PopInto(uint8_t* out, int32_t capacity);

    // Removes every block and starts a new generation; returns it.
    uint64_t Clear();
    uint64_t Generation() const;
    size_t Count() const;

    // Waits until at most `count` blocks are queued or `limit` has passed.
    // Returns whether the count was reached.
    bool WaitForCountAtMost(size_t count, std::chrono::milliseconds limit);

private:
    size_t appendLocked(std::span<const uint8_t> block);

    const size_t m_capacity;
    mutable std::mutex m_mutex;
    std::condition_variable m_taken; // a block left the queue
    std::deque<std::vector<uint8_t>> m_blocks;
    uint64_t m_generation = 0;
};

} // namespace dvr
