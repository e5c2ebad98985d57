/*
 * Converts the rights record to and from its 20-byte wire form; update() goes through both
 * directions, so that a short body changes just the leading fields.
 */
#include "viewer/protocol/UserRights.h"

#include "viewer/protocol/WireRecord.h"

#include <algorithm>

UserRights UserRights::decode(std::span<const uint8_t, kSize> bytes)
{
    UserRights r;
    r.setupRight = bytes[0];
    r.searchRight = bytes[1];
    r.ptzRight = bytes[2];
    r.logoutCode = bytes[3];
    std::copy_n(bytes.begin() + 4, r.channelHidden.size(), r.channelHidden.begin());
    return r;
}

std::array<uint8_t, UserRights::kSize> UserRights::encode() const
{
    std::array<uint8_t, kSize> out{};
    out[0] = setupRight;
    out[1] = searchRight;
    out[2] = ptzRight;
    out[3] = logoutCode;
    std::copy(channelHidden.begin(), channelHidden.end(), out.begin() + 4);
    return out;
}

void UserRights::update(std::span<const uint8_t> body)
{
    // A 3-byte body, for example, replaces the three rights and keeps logoutCode and
    // channelHidden.
    dvr::updateRecord(*this, body);
}
