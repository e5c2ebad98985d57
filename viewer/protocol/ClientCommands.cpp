/*
 * Builds outgoing messages as a code plus a body already in wire form, keeping no state between
 * calls. Single numbers pass through withInt32(), request structs encode themselves, and
 * withBody() copies the resulting bytes into the message. Body sizes must match the rows for the
 * same codes in CommandTable.cpp, so a change to one needs the other.
 */
#include "viewer/protocol/ClientCommands.h"

#include "platform/bytes/Bytes.h"
#include "viewer/protocol/PasswordBlock.h"

namespace dvr {
namespace {

// Copies the bytes, so the caller's array or span may end as soon as this returns. A char array,
// as used for the user id, is converted element by element.
template <typename Bytes>
Message withBody(CommandCode code, const Bytes& body)
{
    return Message{code, std::vector<uint8_t>(body.begin(), body.end())};
}

Message withInt32(CommandCode code, uint32_t value)
{
    std::array<uint8_t, 4> body{};
    putLE32(body.data(), value);
    return withBody(code, body);
}

} // namespace

Message loginCommand(const LoginRequest& request)
{
    return withBody(CMD_LOGIN, request.encode());
}

Message dvrInfoRequest()
{
    return Message{CMD_GET_DVR_INFO, {}};
}

Message userRightsRequest(const std::array<char, 16>& userId)
{
    return withBody(CMD_GET_USER_RIGHTS, userId);
}

Message channelCommand(CommandCode code, int32_t channelIndex)
{
    return withInt32(code, static_cast<uint32_t>(channelIndex));
}

Message presetCommand(CommandCode code, int32_t channelIndex, int32_t preset)
{
    // The channel index must come first: channel index 2 with preset 5 gives 02 00 00 00 05 00 00
    // 00.
    std::array<uint8_t, 8> body{};
    putLE32(body.data(), static_cast<uint32_t>(channelIndex));
    putLE32(body.data() + 4, static_cast<uint32_t>(preset));
    return withBody(code, body);
}

Message audioOnCommand(int32_t channelIndex)
{
    return channelCommand(CMD_AUDIO_ON, channelIndex);
}

Message audioOffCommand()
{
    return Message{CMD_AUDIO_OFF, {}};
}

Message talkOnCommand()
{
    return Message{CMD_TALK_ON, {}};
}

Message talkOffCommand()
{
    return Message{CMD_TALK_OFF, {}};
}

Message channelMaskCommand(uint32_t mask)
{
    return withInt32(CMD_CHANNEL_MASK, mask);
}

Message viewFullFrameCommand(std::string_view viewFrameSetting)
{
    // The comparison is on exact text, so an empty setting or "00" also sends 1.
    return withInt32(CMD_VIEW_FULL_FRAME, viewFrameSetting == "0" ? 0 : 1);
}

Message healthRequest()
{
    return Message{CMD_GET_HEALTH, {}};
}

Message logRequest()
{
    return Message{CMD_GET_LOG, {}};
}

Message allSettingsRequest()
{
    return Message{CMD_GET_ALL_SETTINGS, {}};
}

Message cameraIdsRequest()
{
    return Message{CMD_GET_CAMERA_IDS, {}};
}

Message groupEnd()
{
    return Message{CMD_GROUP_END, {}};
}

Message settingCommand(const DvrSettings& settings, CommandCode code)
{
    return Message{code, settings.settingBody(code)};
}

Message settingCommand(CommandCode code, std::span<const uint8_t> body)
{
    return withBody(code, body);
}

Message settingCommand(CommandCode code, int32_t value)
{
    return withInt32(code, static_cast<uint32_t>(value));
}

Message adminPasswordCommand(std::string_view password)
{
    // The password is enciphered by loginPasswordBlock() before it enters the message, so the body
    // holds no plain text.
    return withBody(CFG_ADMIN_PASSWORD, loginPasswordBlock(password));
}

Message userPasswordCommand(std::string_view userId, std::string_view password)
{
    return withBody(CFG_USER_PASSWORD, userPasswordBody(userId, password));
}

Message daySearchCommand(const DaySearchRequest& request)
{
    return withBody(CMD_SEARCH_DAY, request.encode());
}

Message playbackStartCommand(const PlaybackStartRequest& request)
{
    return withBody(CMD_PLAYBACK_START, request.encode());
}

Message playbackStopCommand()
{
    return Message{CMD_PLAYBACK_STOP, {}};
}

Message downloadEndCommand(const DownloadEndRequest& request)
{
    return withBody(CMD_DOWNLOAD_END, request.encode());
}

} // namespace dvr
