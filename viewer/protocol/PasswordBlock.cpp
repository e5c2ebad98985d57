/*
 * Turns a password into a single 8-byte DES block and back under one shared key, and builds the
 * user password body around such a block; the zero padding on the way in is what lets deciphering
 * find the end.
 */
#include "viewer/protocol/PasswordBlock.h"

#include "viewer/protocol/CipherKey.h"

#include <algorithm>

namespace dvr {

DesBlock encipherPassword(std::string_view password)
{
    DesBlock plain{};
    const std::size_t n = std::min(password.size(), plain.size());
    std::copy_n(password.begin(), n, plain.begin());
    DesBlock out{};
    DesCrypt(out, plain, &cipherKey(), 0);
    return out;
}

std::string decipherPassword(std::span<const uint8_t> block)
{
    // DES works on whole 8-byte blocks, so a shorter input is turned away before the copy below
    // would read past it.
    if (block.size() < 8)
        return {};
    DesBlock in{};
    std::copy_n(block.begin(), in.size(), in.begin());
    DesBlock out{};
    DesCrypt(out, in, &cipherKey(), 1);
    const auto end = std::find(out.begin(), out.end(), uint8_t{0});
    return std::string(out.begin(), end);
}

std::array<uint8_t, 32> userPasswordBody(std::string_view userId, std::string_view password)
{
    std::array<uint8_t, 32> out{};
    // The user id keeps a terminator inside its 16 bytes.
    std::copy_n(userId.begin(), std::min<std::size_t>(userId.size(), 15), out.begin());
    const DesBlock enciphered = encipherPassword(password);
    std::copy(enciphered.begin(), enciphered.end(), out.begin() + 16);
    return out;
}

} // namespace dvr
