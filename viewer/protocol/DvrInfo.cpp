/*
 * Converts the model word and version text to and from their fixed 36-byte layout: the model
 * little-endian in bytes 0 to 3, the text in bytes 4 to 35, copied whole whether or not it holds a
 * NUL.
 */
#include "viewer/protocol/DvrInfo.h"

#include "platform/bytes/Bytes.h"
#include "viewer/protocol/WireRecord.h"

#include <algorithm>

DvrInfo DvrInfo::decode(std::span<const uint8_t, kSize> bytes)
{
    DvrInfo info;
    info.model = dvr::getLE32(bytes.data());
    std::copy_n(bytes.begin() + 4, info.versionText.size(), dvr::fieldBytes(info.versionText).begin());
    return info;
}

std::array<uint8_t, DvrInfo::kSize> DvrInfo::encode() const
{
    std::array<uint8_t, kSize> out{};
    dvr::putLE32(out.data(), model);
    const auto text = dvr::fieldBytes(versionText);
    std::copy(text.begin(), text.end(), out.begin() + 4);
    return out;
}

void DvrInfo::update(std::span<const uint8_t> body)
{
    dvr::updateRecord(*this, body);
}
