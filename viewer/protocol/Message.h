#pragma once
// One control message: its code and its body. Bodies of login and password
// messages carry password blocks; nothing prints or logs a message body.

#include "viewer/protocol/CommandHeader.h"

#include <cstdint>
#include <vector>

namespace dvr {

struct Message {
    CommandCode code = 0;
    std::vector<uint8_t> body;

    CommandHeader header() const
    {
        return CommandHeader::make(code, static_cast<int32_t>(body.size()));
    }

    // Header and body as they go on the wire.
    std::vector<uint8_t> encode() const;
};

} // namespace dvr
