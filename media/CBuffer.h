#pragma once
// A block of bytes that carries sound between a sound thread and its owner:
// the sound objects lend one to their callback, whose length the callback may
// change to say how many bytes it filled.

#include <cstdint>

class CBuffer {
public:
    // Allocates `size` bytes (length = size). When they cannot be had, shows
    // "Out of memory!" and stays empty (no data, length 0); a size of 0 or less
    // gives an empty buffer. With `owns` false the memory outlives the buffer:
    // whoever takes GetData() frees it with delete[].
    CBuffer(int32_t size, bool owns);

    // Lends `data` of `length` bytes; never owning. Null data gives length 0.
    CBuffer(uint8_t* data, int32_t length);

    virtual ~CBuffer();
    CBuffer(const CBuffer&) = delete;
    CBuffer& operator=(const CBuffer&) = delete;

    uint8_t* GetData() const { return m_data; }
    int32_t GetLength() const { return m_length; }
    void SetLength(int32_t length) { m_length = length; }
    bool OwnsData() const { return m_owns; }

private:
    uint8_t* m_data = nullptr;
    int32_t m_length = 0;
    bool m_owns = false;
};
