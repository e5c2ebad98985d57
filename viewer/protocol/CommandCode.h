/*
 * Fixes the 32-bit values that travel in the code field of a control message header. A value is
 * part of the wire format, so renumbering one changes what the recorder is told, while renaming
 * one affects only the viewer's source. Each code here also has a row in CommandTable.cpp, which
 * gives its direction and body size and is ordered by these values. A new code needs a row there
 * before findCommand() can find it. Gaps in the numbering, such as 0x03000002, have no row.
 */
#pragma once
// The codes of the recorder's control protocol. The high byte names the family:
// 0x00 login and camera requests, 0x01 login replies, 0x02 get requests,
// 0x03 and 0x13 settings (both ways), 0x04 group delimiters, 0x10 live-view and
// search requests, 0x11 events and search replies. CMD_ codes are sent by the
// viewer, RSP_ codes by the recorder, CFG_ codes travel both ways.
// Sizes, directions and failure texts are in CommandTable.h.

#include <cstdint>

using CommandCode = uint32_t;

// Viewer to recorder.
inline constexpr CommandCode CMD_LOGIN = 0x00000000;
inline constexpr CommandCode CMD_GET_DVR_INFO = 0x00000001;
// The eight moves run clockwise from up, 2 to 9, and the four zoom and focus codes follow at 0x0A
// to 0x0D. All twelve share one body, a 4-byte channel index built by channelCommand().
inline constexpr CommandCode CMD_PTZ_UP = 0x00000002;
inline constexpr CommandCode CMD_PTZ_UP_RIGHT = 0x00000003;
inline constexpr CommandCode CMD_PTZ_RIGHT = 0x00000004;
inline constexpr CommandCode CMD_PTZ_DOWN_RIGHT = 0x00000005;
inline constexpr CommandCode CMD_PTZ_DOWN = 0x00000006;
inline constexpr CommandCode CMD_PTZ_DOWN_LEFT = 0x00000007;
inline constexpr CommandCode CMD_PTZ_LEFT = 0x00000008;
inline constexpr CommandCode CMD_PTZ_UP_LEFT = 0x00000009;
inline constexpr CommandCode CMD_PTZ_ZOOM_PLUS = 0x0000000A;
inline constexpr CommandCode CMD_PTZ_ZOOM_MINUS = 0x0000000B;
inline constexpr CommandCode CMD_PTZ_FOCUS_PLUS = 0x0000000C;
inline constexpr CommandCode CMD_PTZ_FOCUS_MINUS = 0x0000000D;
// The three preset codes take 8 bytes instead of 4, because the preset number follows the channel
// index; presetCommand() builds them.
inline constexpr CommandCode CMD_PRESET_SET = 0x0000000E;
inline constexpr CommandCode CMD_PRESET_CLEAR = 0x0000000F;
inline constexpr CommandCode CMD_PRESET_GOTO = 0x00000010;
inline constexpr CommandCode CMD_GET_ALL_SETTINGS = 0x02000000;
// Its low byte, 0x19, is the same as that of CFG_CAMERA_ID; only the family byte tells the request
// from the setting, so compare whole codes.
inline constexpr CommandCode CMD_GET_CAMERA_IDS = 0x02000019;
inline constexpr CommandCode CMD_GROUP_END = 0x04000001;
// Switching audio on names a channel in a 4-byte body, while switching it off has no body and so
// names none.
inline constexpr CommandCode CMD_AUDIO_ON = 0x10000000;
inline constexpr CommandCode CMD_AUDIO_OFF = 0x10000001;
inline constexpr CommandCode CMD_TALK_ON = 0x10000002;
inline constexpr CommandCode CMD_TALK_OFF = 0x10000003;
inline constexpr CommandCode CMD_PLAYBACK_START = 0x10000006;
inline constexpr CommandCode CMD_PLAYBACK_STOP = 0x10000007;
inline constexpr CommandCode CMD_DOWNLOAD_END = 0x10000008;
// One message describes all channels at once: channels 1 and 3 give the mask 0x00000005.
inline constexpr CommandCode CMD_CHANNEL_MASK = 0x1000000B;
inline constexpr CommandCode CMD_VIEW_FULL_FRAME = 0x1000000C;
inline constexpr CommandCode CMD_SEARCH_DAY = 0x1000000D;
inline constexpr CommandCode CMD_GET_USER_RIGHTS = 0x1000000E;
inline constexpr CommandCode CMD_GET_HEALTH = 0x1000000F;
inline constexpr CommandCode CMD_GET_LOG = 0x10000010;

// Recorder to viewer.
inline constexpr CommandCode RSP_LOGIN_OK = 0x01000000;
inline constexpr CommandCode RSP_LOGIN_FAILED = 0x01000001;
inline constexpr CommandCode RSP_DVR_INFO = 0x01000002;
inline constexpr CommandCode RSP_CONNECTION_FULL = 0x01000003;
inline constexpr CommandCode RSP_SETTINGS_END = 0x04000000;
inline constexpr CommandCode RSP_GROUP_APPLIED = 0x04000002;
// Unlike RSP_GROUP_APPLIED this reply has a 4-byte body. The setting code refused there is what
// settingFailureText() turns into a message.
inline constexpr CommandCode RSP_GROUP_FAILED = 0x04000003;
inline constexpr CommandCode RSP_SEARCH_HOURS = 0x11000003;
inline constexpr CommandCode RSP_SEARCH_MINUTES = 0x11000004;
inline constexpr CommandCode RSP_PLAYBACK_START_FAILED = 0x11000005;
inline constexpr CommandCode RSP_PLAYBACK_END = 0x11000006;
inline constexpr CommandCode RSP_ALARM_EVENT = 0x11000008;
inline constexpr CommandCode RSP_MOTION_EVENT = 0x11000009;
// The largest fixed body in the command table, 23040 bytes, well below the 1048576 that
// CommandHeader::kMaxBodyLength allows.
inline constexpr CommandCode RSP_DAY_MAP = 0x1100000A;
inline constexpr CommandCode RSP_USER_RIGHTS = 0x1100000B;
inline constexpr CommandCode RSP_HEALTH = 0x1100000C;
// The table gives this text no fixed size, so its length is known only from the bodyLength of the
// received header.
inline constexpr CommandCode RSP_LOG_TEXT = 0x1100000D;

// Settings, both ways.
inline constexpr CommandCode CFG_LANGUAGE = 0x03000000;
// As a setting the recorder can also report, this code passes isReportedSetting(), unlike
// CFG_USER_PASSWORD.
inline constexpr CommandCode CFG_ADMIN_PASSWORD = 0x03000001;
inline constexpr CommandCode CFG_TIME_FORMAT = 0x03000003;
inline constexpr CommandCode CFG_DATE_FORMAT = 0x03000004;
inline constexpr CommandCode CFG_BRIGHTNESS = 0x03000005;
inline constexpr CommandCode CFG_CONTRAST = 0x03000006;
inline constexpr CommandCode CFG_SEQ_DWELL_TIME = 0x03000007;
inline constexpr CommandCode CFG_TIMEDATE_DISPLAY = 0x03000008;
inline constexpr CommandCode CFG_RECORD_USE = 0x0300000E;
inline constexpr CommandCode CFG_RECORD_FRAME_RATE = 0x0300000F;
inline constexpr CommandCode CFG_RECORD_QUALITY = 0x03000010;
inline constexpr CommandCode CFG_RECORD_AUDIO = 0x03000011;
inline constexpr CommandCode CFG_HDD_OVERWRITE = 0x03000018;
inline constexpr CommandCode CFG_CAMERA_ID = 0x03000019;
inline constexpr CommandCode CFG_PTZ_TYPE = 0x0300001A;
// Settings continue here in a second family. Code that tests for a setting must accept both high
// bytes, as isSettingFamily() does, or everything from here down is missed.
inline constexpr CommandCode CFG_VIDEO_FORMAT = 0x13000000;
inline constexpr CommandCode CFG_VERSION_TEXT = 0x13000002;
inline constexpr CommandCode CFG_SPOT_TIME = 0x13000004;
inline constexpr CommandCode CFG_POPUP_TIME = 0x13000007;
inline constexpr CommandCode CFG_RECORD_STOP_KEY = 0x13000009;
inline constexpr CommandCode CFG_WATER_MARK = 0x1300000A;
inline constexpr CommandCode CFG_RECORD_RESOLUTION = 0x1300000B;
inline constexpr CommandCode CFG_RECORD_DELETE_LOCK = 0x1300000C;
inline constexpr CommandCode CFG_EVENT_QUALITY = 0x1300000D;
inline constexpr CommandCode CFG_EVENT_FRAME_RATE = 0x1300000E;
inline constexpr CommandCode CFG_EVENT_RECORD_ENABLE = 0x1300000F;
inline constexpr CommandCode CFG_EVENT_TYPE = 0x13000010;
inline constexpr CommandCode CFG_EVENT_PRE_RECORD = 0x13000011;
inline constexpr CommandCode CFG_EVENT_DELETE_LOCK = 0x13000012;
inline constexpr CommandCode CFG_EVENT_SENSITIVITY = 0x13000013;
inline constexpr CommandCode CFG_EVENT_SENSOR_TYPE = 0x13000014;
inline constexpr CommandCode CFG_EVENT_INPUT = 0x13000015;
inline constexpr CommandCode CFG_EVENT_TRIGGER_OUT = 0x13000016;
inline constexpr CommandCode CFG_EVENT_BUZZER_OUT = 0x13000017;
inline constexpr CommandCode CFG_EVENT_DURATION = 0x13000018;
inline constexpr CommandCode CFG_MOTION_AREA = 0x13000019;
inline constexpr CommandCode CFG_RECORD_SCHEDULE_USE = 0x1300001A;
inline constexpr CommandCode CFG_WEEK_SCHEDULE = 0x1300001B;
inline constexpr CommandCode CFG_MONTHLY_SCHEDULE = 0x1300001C;
inline constexpr CommandCode CFG_HDD_TOTAL_SIZE = 0x1300001F;
inline constexpr CommandCode CFG_HDD_FREE_SIZE = 0x13000020;
inline constexpr CommandCode CFG_DDNS = 0x13000021;
// The table lists this code as sent by the viewer only. It belongs to a setting family by its high
// byte, yet isReportedSetting() returns false for it.
inline constexpr CommandCode CFG_USER_PASSWORD = 0x13000022;
inline constexpr CommandCode CFG_SUB_USER_IDS = 0x13000023;
inline constexpr CommandCode CFG_SUB_USER_SETUP = 0x13000024;
inline constexpr CommandCode CFG_SUB_USER_SEARCH = 0x13000025;
inline constexpr CommandCode CFG_SUB_USER_PTZ = 0x13000026;
inline constexpr CommandCode CFG_SUB_USER_NETWORK = 0x13000027;
inline constexpr CommandCode CFG_SUB_USER_TIMEOUT = 0x13000028;
