#pragma once
// The enciphered password blocks: the first 8 bytes are the DES output of the
// password (at most 8 characters, zero-padded) under the cipher key, the rest
// is zeros. Plain passwords and blocks are never logged.

#include "viewer/protocol/DesCipher.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace dvr {

// The 8 enciphered bytes of a password; characters after the eighth play no part.
DesBlock encipherPassword(std::string_view password);

// Deciphers the first 8 bytes of a stored block (fewer bytes give an empty text)
// and returns the text up to the first zero byte.
std::string decipherPassword(std::span<const uint8_t> block);

// 8 enciphered bytes followed by zeros, for a field of N bytes.
template <std::size_t N>
std::array<uint8_t, N> passwordBlock(std::string_view password)
{
    static_assert(N >= 8);
    std::array<uint8_t, N> out{};
    const DesBlock enciphered = encipherPassword(password);
    for (std::size_t i = 0; i < enciphered.size(); ++i)
        out[i] = enciphered[i];
    return out;
}

// Login request, ConnectInfo and CFG_ADMIN_PASSWORD: 8 enciphered bytes, 24 zeros.
inline std::array<uint8_t, 32> loginPasswordBlock(std::string_view password)
{
    return passwordBlock<32>(password);
}

// address.dat: 8 enciphered bytes, 12 zeros.
inline std::array<uint8_t, 20> addressPasswordBlock(std::string_view password)
{
    return passwordBlock<20>(password);
}

// Body of CFG_USER_PASSWORD: the user id in 16 NUL-padded bytes, 8 enciphered
// bytes, 8 zeros.
std::array<uint8_t, 32> userPasswordBody(std::string_view userId, std::string_view password);

} // namespace dvr
