#pragma once
// Builders of every message the viewer sends on a control connection. Each
// returns the code with its body built to the exact length the recorder expects;
// the connection sends header and body together. Login and password messages
// carry password blocks: they are never printed or logged.

#include "viewer/protocol/CommandCode.h"
#include "viewer/protocol/DvrSettings.h"
#include "viewer/protocol/LoginRequest.h"
#include "viewer/protocol/Message.h"
#include "viewer/protocol/SearchRequests.h"

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

namespace dvr {

// Login chain.
Message loginCommand(const LoginRequest& request);            // CMD_LOGIN, 48 bytes
Message dvrInfoRequest();                                     // CMD_GET_DVR_INFO
Message userRightsRequest(const std::array<char, 16>& userId); // CMD_GET_USER_RIGHTS, 16 bytes

// A command whose body is one int32 channel index (channel number - 1): the
// twelve CMD_PTZ_ moves and zooms, and CMD_AUDIO_ON.
Message channelCommand(CommandCode code, int32_t channelIndex);

// CMD_PRESET_SET, CMD_PRESET_CLEAR or CMD_PRESET_GOTO: channel index, preset 0..255.
Message presetCommand(CommandCode code, int32_t channelIndex, int32_t preset);

// Live view.
Message audioOnCommand(int32_t channelIndex);
Message audioOffCommand();
Message talkOnCommand();
Message talkOffCommand();
Message channelMaskCommand(uint32_t mask); // bit c - 1 for channel c
// CMD_VIEW_FULL_FRAME: 0 when the VIEWFRAME setting is "0", else 1.
Message viewFullFrameCommand(std::string_view viewFrameSetting);
Message healthRequest();
Message logRequest();

// Settings.
Message allSettingsRequest(); // CMD_GET_ALL_SETTINGS
Message cameraIdsRequest();   // CMD_GET_CAMERA_IDS (follow it with groupEnd())
Message groupEnd();           // CMD_GROUP_END
// A CFG_ code with the body of its field in the mirror.
Message settingCommand(const DvrSettings& settings, CommandCode code);
// A CFG_ code with a body taken from a page's control.
Message settingCommand(CommandCode code, std::span<const uint8_t> body);
Message settingCommand(CommandCode code, int32_t value);
// CFG_ADMIN_PASSWORD: 8 enciphered bytes, 24 zeros.
Message adminPasswordCommand(std::string_view password);
// CFG_USER_PASSWORD: user id (16 bytes), 8 enciphered bytes, 8 zeros.
Message userPasswordCommand(std::string_view userId, std::string_view password);

// Remote search.
Message daySearchCommand(const DaySearchRequest& request);
Message playbackStartCommand(const PlaybackStartRequest& request);
Message playbackStopCommand();
Message downloadEndCommand(const DownloadEndRequest& request);

} // namespace dvr
