#pragma once
// MSB-first bit writer over a fixed 128-byte buffer, used to build the H.264
// sequence and picture parameter sets that the decoders get before the first
// frame of a channel.

#include <cstddef>
#include <cstdint>

class CH264BitStream {
public:
    static constexpr size_t kBufferBytes = 128;
    static constexpr size_t kBufferWords = kBufferBytes / 4;

    CH264BitStream();
    virtual ~CH264BitStream();
    CH264BitStream(const CH264BitStream&) = delete;
    CH264BitStream& operator=(const CH264BitStream&) = delete;

    // Back to the first bit of a zeroed buffer; clears the overflow state.
    void Reset();

    // Writes the low `bits` bits of `value`, most significant first. Refused
    // (false, nothing written) when `bits` is not 1..32 or the bits would not
    // fit into the buffer; a refusal marks the stream as overflowed.
    bool PutBits(int bits, uint32_t value);

    // Moves on by `bits` zero bits. Refused like PutBits when they do not fit.
    bool AdvanceBits(int bits);

    // rbsp trailing bits: a 1 bit, then zero bits up to the next byte boundary.
    bool WriteTrailingBits();

    // Copies the bytes written so far to `destination` and sets `length` to
    // their number. Refused (false, length 0) when `capacity` is too small or a
    // write was refused since the last Reset. Bits of an unfinished last byte
    // are not counted.
    bool GetData(uint8_t* destination, size_t capacity, size_t& length);

    // Number of bits written since the last Reset.
    size_t BitCount() const { return m_current * 32 + static_cast<size_t>(m_bitPosition); }
    bool Overflowed() const { return m_overflow; }

private:
    void StoreCurrentWord();
    bool Fits(int bits);

    // Finished words are stored big-endian, so the buffer is a plain MSB-first
    // bit stream; the word being filled is kept in m_accumulator.
    uint8_t m_buffer[kBufferBytes];
    size_t m_current = 0; // index of the word being filled; kBufferWords when full
    uint32_t m_accumulator = 0;
    int m_bitPosition = 0; // bits already in the current word, from its top bit
    bool m_overflow = false;
};
