#pragma once
// The decisions of the login chain that need no socket: who is the administrator,
// what the rights' logout code means, which models are served and how the
// firmware version text becomes a number.

#include "viewer/protocol/DvrInfo.h"

#include <cstdint>
#include <span>
#include <string>

namespace dvr {

// The user id of a fixed-size field (read up to its first NUL, never past the
// field) with A..Z changed to a..z; no other byte changes.
std::string lowerUserId(std::span<const char> userId);

// True when the lowered user id equals "admin".
bool isAdminUser(std::span<const char> userId);

// Inactivity time for the rights' logout code: 1..5 give 5, 10, 15, 30 and 60
// minutes in milliseconds; any other code gives 0 (no automatic log-out).
int32_t logoutTimeMs(uint8_t logoutCode);

// Channels of a model: the low byte of the model word is the model code;
// 4 gives 4, 8 and 129 give 8, 22 gives 16, any other code 0 (refused).
int channelCountForModel(uint32_t model);

// The version text up to its first NUL (within the field), dots removed, read
// as a decimal number from its leading digits; 0 when it starts with no digit.
// A number too large for int32 saturates at INT32_MAX.
int32_t firmwareNumber(std::span<const char> versionText);

struct DvrInfoOutcome {
    enum class Kind {
        Accepted,     // a 36-byte reply with a served model
        OldRecorder,  // a reply of another length: 16 channels, version unchanged
        InvalidModel, // a 36-byte reply with a model code that is not served
    };
    Kind kind = Kind::InvalidModel;
    int channelCount = 0;   // 4, 8 or 16; 0 when refused
    uint32_t model = 0;     // the whole model word as kept
    bool hasVersion = false;
    int32_t version = 0;    // firmware number, when hasVersion
};

// Stores an RSP_DVR_INFO body into `info` (at most 36 bytes, a shorter body only
// at its start) and decides what follows.
DvrInfoOutcome applyDvrInfoReply(DvrInfo& info, std::span<const uint8_t> body);

} // namespace dvr
