/*
 * Keeps a byte block that is either allocated here or lent by the caller.
 */
#include "media/CBuffer.h"

#include "media/ShowWarning.h"

#include <new>

CBuffer::CBuffer(int32_t size, bool owns) : m_owns(owns)
{
    if (size <= 0)
        return;
    m_data = new (std::nothrow) uint8_t[static_cast<size_t>(size)];
    if (!m_data) {
        ShowWarning("Out of memory!");
        return;
    }
    // Set only after success, so a failed allocation leaves length 0.
    m_length = size;
}

CBuffer::CBuffer(uint8_t* data, int32_t length) : m_data(data), m_length(data ? length : 0) {}

CBuffer::~CBuffer()
{
    if (m_owns)
        delete[] m_data;
}
