/*
 * Converts an address record to and from its 120-byte file form by copying each field's bytes
 * unchanged to or from a fixed offset; the password block is not deciphered here.
 */
#include "viewer/address/AddressRecord.h"

#include <algorithm>

namespace {

// Each offset is the sum of the sizes before it: 50 + 30 = 80, 80 + 6 = 86, 86 + 14 = 100, and 100
// + 20 fills kSize. Resizing a field shifts the later ones and makes existing files unreadable.
constexpr std::size_t kNameAt = 0;
constexpr std::size_t kAddressAt = 50;
constexpr std::size_t kPortAt = 80;
constexpr std::size_t kUserAt = 86;
constexpr std::size_t kPasswordAt = 100;

template <typename Field>
void readField(std::span<const uint8_t, AddressRecord::kSize> bytes, std::size_t at, Field& field)
{
    std::copy_n(bytes.begin() + at, field.size(), reinterpret_cast<uint8_t*>(field.data()));
}

// The length comes from the array, not from a terminator, so a completely filled text field
// survives a round trip.
template <typename Field>
void writeField(std::array<uint8_t, AddressRecord::kSize>& out, std::size_t at, const Field& field)
{
    const auto* p = reinterpret_cast<const uint8_t*>(field.data());
    std::copy(p, p + field.size(), out.begin() + at);
}

} // namespace

AddressRecord AddressRecord::decode(std::span<const uint8_t, kSize> bytes)
{
    AddressRecord r;
    readField(bytes, kNameAt, r.name);
    readField(bytes, kAddressAt, r.address);
    readField(bytes, kPortAt, r.port);
    readField(bytes, kUserAt, r.user);
    readField(bytes, kPasswordAt, r.password);
    return r;
}

std::array<uint8_t, AddressRecord::kSize> AddressRecord::encode() const
{
    std::array<uint8_t, kSize> out{};
    writeField(out, kNameAt, name);
    writeField(out, kAddressAt, address);
    writeField(out, kPortAt, port);
    writeField(out, kUserAt, user);
    writeField(out, kPasswordAt, password);
    return out;
}
