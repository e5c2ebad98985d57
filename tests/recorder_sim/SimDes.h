#pragma once
// The recorder's side of the password cipher: single-block DES (ECB) under the
// 8-character key it shares with the viewer. Built on OpenSSL's libcrypto, not on
// the viewer's own DES, so a fault in one is not mirrored by the other.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace dvr::sim {

using DesBlock = std::array<uint8_t, 8>;

inline constexpr std::string_view kDefaultCipherKey = "KORMEDAX";

// One block; the key is the first 8 bytes of `key` (zero-filled when shorter).
DesBlock desEncipher(const DesBlock& plain, std::string_view key);
DesBlock desDecipher(const DesBlock& cipher, std::string_view key);

// A password as the client sends it: at most 8 characters in a zero-filled block,
// enciphered.
DesBlock encipherPassword(std::string_view password, std::string_view key);

// The password text of an enciphered block: the deciphered bytes up to the first
// zero byte.
std::string decipherPassword(const DesBlock& block, std::string_view key);

} // namespace dvr::sim
