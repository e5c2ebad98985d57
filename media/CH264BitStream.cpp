/*
 * Packs bit codes into a 32-bit accumulator from the top down and stores each full word big-endian
 * in the buffer. PutBits does the packing, and the zero-run and trailing-bit writers go through
 * it. A refused write sets a flag that makes GetData fail until Reset, so callers may check once
 * at the end.
 */
#include "media/CH264BitStream.h"

#include <cstring>

CH264BitStream::CH264BitStream()
{
    Reset();
}

CH264BitStream::~CH264BitStream() = default;

void CH264BitStream::Reset()
{
    std::memset(m_buffer, 0, sizeof m_buffer);
    m_current = 0;
    m_accumulator = 0;
    m_bitPosition = 0;
    m_overflow = false;
}

void CH264BitStream::StoreCurrentWord()
{
    uint8_t* word = m_buffer + m_current * 4;
    word[0] = static_cast<uint8_t>(m_accumulator >> 24);
    word[1] = static_cast<uint8_t>(m_accumulator >> 16);
    word[2] = static_cast<uint8_t>(m_accumulator >> 8);
    word[3] = static_cast<uint8_t>(m_accumulator);
}

bool CH264BitStream::Fits(int bits)
{
    if (bits < 0 || BitCount() + static_cast<size_t>(bits) > kBufferBytes * 8) {
        m_overflow = true;
        return false;
    }
    return true;
}

bool CH264BitStream::PutBits(int bits, uint32_t value)
{
    if (bits < 1 || bits > 32 || !Fits(bits)) {
        m_overflow = true;
        return false;
    }
    if (bits < 32)
        value &= (uint32_t{1} << bits) - 1;

    // With 30 bits used, the 5-bit code 10110 has free = 2 and rest = 3: 10 ends this word and 110
    // starts the next.
    const int free = 32 - m_bitPosition;
    if (bits < free) {
        m_accumulator |= value << (free - bits);
        m_bitPosition += bits;
        return true;
    }
    // The code ends this word: its high bits fill the word, the rest begin the next.
    const int rest = bits - free;
    m_accumulator |= value >> rest;
    StoreCurrentWord();
    ++m_current;
    // A shift by 32 would be undefined, hence the separate case for rest 0.
    m_accumulator = rest == 0 ? 0 : value << (32 - rest);
    m_bitPosition = rest;
    return true;
}

bool CH264BitStream::AdvanceBits(int bits)
{
    // Checking the whole run first means a refusal writes no part of it.
    if (!Fits(bits))
        return false;
    while (bits > 0) {
        const int step = bits < 32 ? bits : 32;
        PutBits(step, 0);
        bits -= step;
    }
    return true;
}

bool CH264BitStream::WriteTrailingBits()
{
    if (!PutBits(1, 1))
        return false;
    const int partial = m_bitPosition % 8;
    return partial == 0 || AdvanceBits(8 - partial);
}

bool CH264BitStream::GetData(uint8_t* destination, size_t capacity, size_t& length)
{
    length = 0;
    if (m_overflow)
        return false;
    // Stores the unfinished word without moving on, so writing can continue afterwards. A full
    // buffer has no word left to store.
    if (m_current < kBufferWords)
        StoreCurrentWord();
    const size_t bytes = m_current * 4 + static_cast<size_t>(m_bitPosition) / 8;
    if (destination == nullptr || capacity < bytes)
        return false;
    std::memcpy(destination, m_buffer, bytes);
    length = bytes;
    return true;
}
