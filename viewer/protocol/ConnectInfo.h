#pragma once
// The current recorder connection as the address book hands it over: where to
// connect and whom to log in as. The password is held only as its enciphered block.

#include <array>
#include <cstdint>
#include <string>

struct ConnectInfo {
    std::string host;                      // as typed; the dotted address after resolution
    std::array<char, 16> userId{};         // zero-terminated, zero-filled
    std::array<uint8_t, 32> passwordBlock{}; // 8 enciphered bytes, 24 zero bytes
    int32_t basePort = 0;                  // 0: no entry was chosen
    std::string entryName;
};
