#pragma once
// The 8-character key that enciphers every password block. It must equal the
// recorder's key, and the same value reads the blocks already in address.dat.
// Set at build time (CMake cache variable DVR_CIPHER_KEY).

#include "viewer/protocol/DesCipher.h"

namespace dvr {

const DesBlock& cipherKey();

} // namespace dvr
