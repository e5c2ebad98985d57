#pragma once
// Every code of the control protocol with its direction and body, one table for
// the receiver's dispatcher, the senders and the tests.

#include "viewer/protocol/CommandCode.h"

#include <cstdint>
#include <span>

namespace dvr {

// Who sends a code. Settings that the recorder reports and the setup pages send
// travel both ways.
enum class CommandSender { Client, Recorder, Both };

enum class BodyKind {
    None,  // no body is sent, or none is read
    Fixed, // exactly bodySize bytes
    Text,  // a text; bodySize is the field it is kept in (0: no fixed field)
};

struct CommandInfo {
    CommandCode code;
    const char* name;
    CommandSender sender;
    BodyKind body;
    uint32_t bodySize;
    // Settings only: the message shown when the recorder refuses the code in
    // RSP_GROUP_FAILED; nullptr when nothing is shown.
    const char* failureText;
};

// All codes, ordered by code.
std::span<const CommandInfo> commandTable();

// The entry of a code, or nullptr for a code that the protocol does not use.
const CommandInfo* findCommand(CommandCode code);

// True for the two setting families (0x03 and 0x13), listed or not.
constexpr bool isSettingFamily(CommandCode code)
{
    const uint32_t family = code >> 24;
    return family == 0x03 || family == 0x13;
}

// True for the settings that the recorder reports and the mirror keeps.
bool isReportedSetting(CommandCode code);

// The refusal message of a setting, or nullptr when none is shown.
const char* settingFailureText(CommandCode code);

} // namespace dvr
