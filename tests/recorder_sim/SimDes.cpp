/*
 * Enciphers and deciphers single 8-byte blocks with libcrypto's DES. Both directions go through
 * one helper that builds the key schedule anew on each call, so no state is kept between calls;
 * the password functions add zero-filling and cutting at the first zero.
 */
#include "tests/recorder_sim/SimDes.h"

#include <algorithm>

// The single-block DES interface is deprecated in OpenSSL 3 but is the simplest
// way to run one ECB block; the simulator is test tooling only.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <openssl/des.h>

namespace dvr::sim {

namespace {

DesBlock runDes(const DesBlock& in, std::string_view key, int direction)
{
    // Zeroed first, so a key shorter than 8 bytes is padded with zeros.
    DES_cblock keyBlock{};
    std::copy_n(key.begin(), std::min<size_t>(key.size(), 8), keyBlock);
    DES_key_schedule schedule;
    // The unchecked variant takes text keys, whose bytes need not have DES's odd parity.
    DES_set_key_unchecked(&keyBlock, &schedule);
    DES_cblock input;
    std::copy(in.begin(), in.end(), input);
    DES_cblock output;
    DES_ecb_encrypt(&input, &output, &schedule, direction);
    DesBlock out;
    std::copy(std::begin(output), std::end(output), out.begin());
    return out;
}

} // namespace

DesBlock desEncipher(const DesBlock& plain, std::string_view key)
{
    return runDes(plain, key, DES_ENCRYPT);
}

DesBlock desDecipher(const DesBlock& cipher, std::string_view key)
{
    return runDes(cipher, key, DES_DECRYPT);
}

DesBlock encipherPassword(std::string_view password, std::string_view key)
{
    DesBlock plain{};
    std::copy_n(password.begin(), std::min<size_t>(password.size(), 8), plain.begin());
    return desEncipher(plain, key);
}

std::string decipherPassword(const DesBlock& block, std::string_view key)
{
    const DesBlock plain = desDecipher(block, key);
    // A full 8-character password has no zero byte; `end` is then the block's end.
    const auto end = std::find(plain.begin(), plain.end(), uint8_t{0});
    return std::string(plain.begin(), end);
}

} // namespace dvr::sim

#pragma GCC diagnostic pop
