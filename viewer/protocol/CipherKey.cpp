/*
 * Converts the key text supplied by the build into an 8-byte DES block during compilation, so a
 * missing key or one of another length stops the build.
 */
#include "viewer/protocol/CipherKey.h"

#include <string_view>

#ifndef DVR_CIPHER_KEY
#error "DVR_CIPHER_KEY must be defined by the build"
#endif

namespace dvr {
namespace {

constexpr std::string_view kKeyText = DVR_CIPHER_KEY;
static_assert(kKeyText.size() == 8, "the cipher key has exactly 8 characters");

constexpr DesBlock makeKey()
{
    DesBlock key{};
    for (std::size_t i = 0; i < key.size(); ++i)
        key[i] = static_cast<uint8_t>(kKeyText[i]);
    return key;
}

} // namespace

const DesBlock& cipherKey()
{
    static constexpr DesBlock key = makeKey();
    return key;
}

} // namespace dvr
