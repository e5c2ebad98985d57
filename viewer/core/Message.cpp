/*
 * Serialises a message as its encoded header followed directly by the body bytes.
 */
#include "viewer/core/Message.h"

namespace dvr {

std::vector<uint8_t> Message::encode() const
{
    const auto head = header().encode();
    std::vector<uint8_t> out(head.begin(), head.end());
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

} // namespace dvr
