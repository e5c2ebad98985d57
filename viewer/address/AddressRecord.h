#pragma once
// One entry of address.dat, 120 bytes: name 50, address 30, port as decimal
// text 6, user 14, password block 20 (8 enciphered bytes, 12 zeros). Texts are
// zero-terminated inside their fields, but a file written elsewhere may fill a
// field to its end; every read is bounded by the field.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

struct AddressRecord {
    static constexpr std::size_t kSize = 120;

    std::array<char, 50> name{};
    std::array<char, 30> address{};
    std::array<char, 6> port{};
    std::array<char, 14> user{};
    std::array<uint8_t, 20> password{};

    static AddressRecord decode(std::span<const uint8_t, kSize> bytes);
    std::array<uint8_t, kSize> encode() const;
};
