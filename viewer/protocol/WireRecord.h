#pragma once
// Helpers for the fixed-size records of the control protocol and of address.dat:
// texts in fixed-width fields (which the recorder or an old file may leave without
// a terminator) and records that a shorter body fills only at their start.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>

namespace dvr {

// The text of a fixed-width field: its bytes up to the first NUL, or the whole
// field when it holds none. Never reads past the field.
inline std::string fieldText(std::span<const char> field)
{
    const auto end = std::find(field.begin(), field.end(), '\0');
    return std::string(field.begin(), end);
}

inline std::string fieldText(std::span<const uint8_t> field)
{
    const auto end = std::find(field.begin(), field.end(), uint8_t{0});
    return std::string(field.begin(), end);
}

// Zero-fills the field, then copies the text with its terminator. A text that does
// not fit with its terminator is cut so that the field still ends with a NUL.
inline void setFieldText(std::span<char> field, std::string_view text)
{
    std::fill(field.begin(), field.end(), '\0');
    if (field.empty())
        return;
    const std::size_t n = std::min(text.size(), field.size() - 1);
    std::memcpy(field.data(), text.data(), n);
}

// Copies a received body over the start of a record: a shorter body fills only its
// beginning and leaves the rest as it was; a longer one fills the record only.
inline void overlayBytes(std::span<uint8_t> record, std::span<const uint8_t> body)
{
    const std::size_t n = std::min(record.size(), body.size());
    if (n > 0)
        std::memcpy(record.data(), body.data(), n);
}

// The bytes of a char field as unsigned bytes, for copying whole fields.
template <std::size_t N>
std::span<uint8_t, N> fieldBytes(std::array<char, N>& field)
{
    return std::span<uint8_t, N>(reinterpret_cast<uint8_t*>(field.data()), N);
}

template <std::size_t N>
std::span<const uint8_t, N> fieldBytes(const std::array<char, N>& field)
{
    return std::span<const uint8_t, N>(reinterpret_cast<const uint8_t*>(field.data()), N);
}

} // namespace dvr

namespace dvr {

// Applies a received body to a record that has encode() and decode(): the body's
// bytes replace the start of the record's wire form, the rest stays as it was.
template <typename Record>
void updateRecord(Record& record, std::span<const uint8_t> body)
{
    auto bytes = record.encode();
    overlayBytes(bytes, body);
    record = Record::decode(bytes);
}

} // namespace dvr
