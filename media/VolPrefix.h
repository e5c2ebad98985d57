#pragma once
// The 30-byte block that may stand at a frame position in place of a frame
// header; every stream block from the recorder begins with one. It is known by
// its first seven bytes 00 00 01 00 00 00 01 and skipped whole: the frame
// header follows at position + 30. A reader skips at most one VolPrefix at one
// position. Its other 23 bytes are carried, never interpreted.

#include <array>
#include <cstddef>
#include <cstdint>

struct VolPrefix {
    static constexpr std::size_t SIZE = 30;
    static constexpr std::array<uint8_t, 7> SIGNATURE = {0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01};

    // True when the `available` bytes at p begin with SIGNATURE (false when
    // fewer than seven bytes are available).
    static bool isAt(const uint8_t* p, std::size_t available)
    {
        if (available < SIGNATURE.size())
            return false;
        for (std::size_t i = 0; i < SIGNATURE.size(); ++i) {
            if (p[i] != SIGNATURE[i])
                return false;
        }
        return true;
    }
};
