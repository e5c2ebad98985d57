#pragma once
// Texts in fixed-size fields of the recorder's records: read up to the first
// NUL or the field's end, whichever comes first; written back zero-padded and
// cut to the field (or a shorter limit).

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

namespace dvr::setup {

template <std::size_t N>
std::string fixedText(const std::array<char, N>& field)
{
    const auto end = std::find(field.begin(), field.end(), '\0');
    return std::string(field.begin(), end);
}

// `text` cut to `limit` characters (at most N) and zero bytes to the end.
template <std::size_t N>
void storeFixedText(std::array<char, N>& field, std::string_view text, std::size_t limit = N)
{
    field.fill('\0');
    const std::size_t length = std::min({text.size(), limit, N});
    std::memcpy(field.data(), text.data(), length);
}

} // namespace dvr::setup
