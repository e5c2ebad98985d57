/*
 * Joins a message's header and body into one buffer for sending; the header takes its length from
 * the body's present size.
 */
#include "viewer/protocol/Message.h"

#include <algorithm>

namespace dvr {

std::vector<uint8_t> Message::encode() const
{
    const auto head = header().encode();
    std::vector<uint8_t> out(head.size() + body.size());
    std::copy(head.begin(), head.end(), out.begin());
    std::copy(body.begin(), body.end(), out.begin() + static_cast<std::ptrdiff_t>(head.size()));
    return out;
}

} // namespace dvr
