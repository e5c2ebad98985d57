/*
 * Carries the login credentials from the connection info to the 48-byte request body and back:
 * user id in bytes 0 to 15, password block in 16 to 47. The block is copied as it stands; no
 * enciphering happens here.
 */
#include "viewer/protocol/LoginRequest.h"

#include <algorithm>

LoginRequest LoginRequest::fromConnectInfo(const ConnectInfo& info)
{
    LoginRequest r;
    r.userId = info.userId;
    r.passwordBlock = info.passwordBlock;
    return r;
}

LoginRequest LoginRequest::decode(std::span<const uint8_t, kSize> bytes)
{
    LoginRequest r;
    std::copy_n(bytes.begin(), r.userId.size(), r.userId.begin());
    std::copy_n(bytes.begin() + 16, r.passwordBlock.size(), r.passwordBlock.begin());
    return r;
}

std::array<uint8_t, LoginRequest::kSize> LoginRequest::encode() const
{
    std::array<uint8_t, kSize> out{};
    std::copy(userId.begin(), userId.end(), out.begin());
    std::copy(passwordBlock.begin(), passwordBlock.end(), out.begin() + 16);
    return out;
}
