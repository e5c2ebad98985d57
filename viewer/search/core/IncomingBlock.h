#pragma once
// One playback or download block being received on a search stream socket.
// Its buffer grows with the bytes that arrive, in pieces of at most kPiece,
// so a stated length that the bytes behind it never fill costs no more than
// what did arrive (a length of up to 8 MiB on each of 16 channels is not
// reserved up front).
//
//     IncomingBlock block(length);
//     while (!block.complete()) {
//         size_t n = 0;
//         if (socket.receiveSome(block.nextPiece(), n) != ok) -> connection gone
//         block.received(n);
//     }
//     std::vector<uint8_t> bytes = block.take();
//
// One thread at a time.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace dvr {

class IncomingBlock {
public:
    static constexpr std::size_t kPiece = 50000;

    explicit IncomingBlock(std::size_t length) : m_length(length) {}

    // Where the next receive writes: the smaller of the missing bytes and
    // kPiece. Empty once the block is complete.
    std::span<uint8_t> nextPiece();
    // n bytes (at most nextPiece().size()) arrived in nextPiece().
    void received(std::size_t n);
    bool complete() const { return m_have == m_length; }

    std::size_t length() const { return m_length; }
    std::size_t have() const { return m_have; }
    // The bytes the buffer holds room for.
    std::size_t capacity() const { return m_bytes.capacity(); }

    // The whole block (complete()); the object is left empty.
    std::vector<uint8_t> take();

private:
    std::size_t m_length;
    std::size_t m_have = 0;
    std::vector<uint8_t> m_bytes;
};

} // namespace dvr
