#pragma once
// The recorder's control protocol as the simulator knows it: command codes in
// both directions and the table of setting codes with their body sizes. Written
// from the recorder's side on purpose; the viewer keeps its own table, so a wrong
// value on one side is not copied to the other.

#include <cstddef>
#include <cstdint>
#include <span>

namespace dvr::sim {

// Requests of the client.
inline constexpr uint32_t CMD_LOGIN = 0x00000000;
inline constexpr uint32_t CMD_GET_DVR_INFO = 0x00000001;
inline constexpr uint32_t CMD_PTZ_UP = 0x00000002;
inline constexpr uint32_t CMD_PTZ_UP_RIGHT = 0x00000003;
inline constexpr uint32_t CMD_PTZ_RIGHT = 0x00000004;
inline constexpr uint32_t CMD_PTZ_DOWN_RIGHT = 0x00000005;
inline constexpr uint32_t CMD_PTZ_DOWN = 0x00000006;
inline constexpr uint32_t CMD_PTZ_DOWN_LEFT = 0x00000007;
inline constexpr uint32_t CMD_PTZ_LEFT = 0x00000008;
inline constexpr uint32_t CMD_PTZ_UP_LEFT = 0x00000009;
inline constexpr uint32_t CMD_PTZ_ZOOM_PLUS = 0x0000000A;
inline constexpr uint32_t CMD_PTZ_ZOOM_MINUS = 0x0000000B;
inline constexpr uint32_t CMD_PTZ_FOCUS_PLUS = 0x0000000C;
inline constexpr uint32_t CMD_PTZ_FOCUS_MINUS = 0x0000000D;
inline constexpr uint32_t CMD_PRESET_SET = 0x0000000E;
inline constexpr uint32_t CMD_PRESET_CLEAR = 0x0000000F;
inline constexpr uint32_t CMD_PRESET_GOTO = 0x00000010;
inline constexpr uint32_t CMD_GET_ALL_SETTINGS = 0x02000000;
inline constexpr uint32_t CMD_GET_CAMERA_IDS = 0x02000019;
inline constexpr uint32_t CMD_GROUP_END = 0x04000001;
inline constexpr uint32_t CMD_AUDIO_ON = 0x10000000;
inline constexpr uint32_t CMD_AUDIO_OFF = 0x10000001;
inline constexpr uint32_t CMD_TALK_ON = 0x10000002;
inline constexpr uint32_t CMD_TALK_OFF = 0x10000003;
inline constexpr uint32_t CMD_PLAYBACK_START = 0x10000006;
inline constexpr uint32_t CMD_PLAYBACK_STOP = 0x10000007;
inline constexpr uint32_t CMD_DOWNLOAD_END = 0x10000008;
inline constexpr uint32_t CMD_CHANNEL_MASK = 0x1000000B;
inline constexpr uint32_t CMD_VIEW_FULL_FRAME = 0x1000000C;
inline constexpr uint32_t CMD_SEARCH_DAY = 0x1000000D;
inline constexpr uint32_t CMD_GET_USER_RIGHTS = 0x1000000E;
inline constexpr uint32_t CMD_GET_HEALTH = 0x1000000F;
inline constexpr uint32_t CMD_GET_LOG = 0x10000010;

// Replies and events of the recorder.
inline constexpr uint32_t RSP_LOGIN_OK = 0x01000000;
inline constexpr uint32_t RSP_LOGIN_FAILED = 0x01000001;
inline constexpr uint32_t RSP_DVR_INFO = 0x01000002;
inline constexpr uint32_t RSP_CONNECTION_FULL = 0x01000003;
inline constexpr uint32_t RSP_SETTINGS_END = 0x04000000;
inline constexpr uint32_t RSP_GROUP_APPLIED = 0x04000002;
inline constexpr uint32_t RSP_GROUP_FAILED = 0x04000003;
inline constexpr uint32_t RSP_SEARCH_HOURS = 0x11000003;
inline constexpr uint32_t RSP_SEARCH_MINUTES = 0x11000004;
inline constexpr uint32_t RSP_PLAYBACK_START_FAILED = 0x11000005;
inline constexpr uint32_t RSP_PLAYBACK_END = 0x11000006;
inline constexpr uint32_t RSP_ALARM_EVENT = 0x11000008;
inline constexpr uint32_t RSP_MOTION_EVENT = 0x11000009;
inline constexpr uint32_t RSP_DAY_MAP = 0x1100000A;
inline constexpr uint32_t RSP_USER_RIGHTS = 0x1100000B;
inline constexpr uint32_t RSP_HEALTH = 0x1100000C;
inline constexpr uint32_t RSP_LOG_TEXT = 0x1100000D;

// Setting codes: the recorder reports them in its answer to CMD_GET_ALL_SETTINGS
// and the client sends them to change a value.
inline constexpr uint32_t CFG_LANGUAGE = 0x03000000;
inline constexpr uint32_t CFG_ADMIN_PASSWORD = 0x03000001;
inline constexpr uint32_t CFG_TIME_FORMAT = 0x03000003;
inline constexpr uint32_t CFG_DATE_FORMAT = 0x03000004;
inline constexpr uint32_t CFG_BRIGHTNESS = 0x03000005;
inline constexpr uint32_t CFG_CONTRAST = 0x03000006;
inline constexpr uint32_t CFG_SEQ_DWELL_TIME = 0x03000007;
inline constexpr uint32_t CFG_TIMEDATE_DISPLAY = 0x03000008;
inline constexpr uint32_t CFG_RECORD_USE = 0x0300000E;
inline constexpr uint32_t CFG_RECORD_FRAME_RATE = 0x0300000F;
inline constexpr uint32_t CFG_RECORD_QUALITY = 0x03000010;
inline constexpr uint32_t CFG_RECORD_AUDIO = 0x03000011;
inline constexpr uint32_t CFG_HDD_OVERWRITE = 0x03000018;
inline constexpr uint32_t CFG_CAMERA_ID = 0x03000019;
inline constexpr uint32_t CFG_PTZ_TYPE = 0x0300001A;
inline constexpr uint32_t CFG_VIDEO_FORMAT = 0x13000000;
inline constexpr uint32_t CFG_VERSION_TEXT = 0x13000002;
inline constexpr uint32_t CFG_SPOT_TIME = 0x13000004;
inline constexpr uint32_t CFG_POPUP_TIME = 0x13000007;
inline constexpr uint32_t CFG_RECORD_STOP_KEY = 0x13000009;
inline constexpr uint32_t CFG_WATER_MARK = 0x1300000A;
inline constexpr uint32_t CFG_RECORD_RESOLUTION = 0x1300000B;
inline constexpr uint32_t CFG_RECORD_DELETE_LOCK = 0x1300000C;
inline constexpr uint32_t CFG_EVENT_QUALITY = 0x1300000D;
inline constexpr uint32_t CFG_EVENT_FRAME_RATE = 0x1300000E;
inline constexpr uint32_t CFG_EVENT_RECORD_ENABLE = 0x1300000F;
inline constexpr uint32_t CFG_EVENT_TYPE = 0x13000010;
inline constexpr uint32_t CFG_EVENT_PRE_RECORD = 0x13000011;
inline constexpr uint32_t CFG_EVENT_DELETE_LOCK = 0x13000012;
inline constexpr uint32_t CFG_EVENT_SENSITIVITY = 0x13000013;
inline constexpr uint32_t CFG_EVENT_SENSOR_TYPE = 0x13000014;
inline constexpr uint32_t CFG_EVENT_INPUT = 0x13000015;
inline constexpr uint32_t CFG_EVENT_TRIGGER_OUT = 0x13000016;
inline constexpr uint32_t CFG_EVENT_BUZZER_OUT = 0x13000017;
inline constexpr uint32_t CFG_EVENT_DURATION = 0x13000018;
inline constexpr uint32_t CFG_MOTION_AREA = 0x13000019;
inline constexpr uint32_t CFG_RECORD_SCHEDULE_USE = 0x1300001A;
inline constexpr uint32_t CFG_WEEK_SCHEDULE = 0x1300001B;
inline constexpr uint32_t CFG_MONTHLY_SCHEDULE = 0x1300001C;
inline constexpr uint32_t CFG_HDD_TOTAL_SIZE = 0x1300001F;
inline constexpr uint32_t CFG_HDD_FREE_SIZE = 0x13000020;
inline constexpr uint32_t CFG_DDNS = 0x13000021;
inline constexpr uint32_t CFG_USER_PASSWORD = 0x13000022;
inline constexpr uint32_t CFG_SUB_USER_IDS = 0x13000023;
inline constexpr uint32_t CFG_SUB_USER_SETUP = 0x13000024;
inline constexpr uint32_t CFG_SUB_USER_SEARCH = 0x13000025;
inline constexpr uint32_t CFG_SUB_USER_PTZ = 0x13000026;
inline constexpr uint32_t CFG_SUB_USER_NETWORK = 0x13000027;
inline constexpr uint32_t CFG_SUB_USER_TIMEOUT = 0x13000028;

// Fixed sizes of the records the recorder sends.
inline constexpr size_t kHeaderSize = 20;
inline constexpr size_t kLoginBodySize = 48;
inline constexpr size_t kUserIdSize = 16;
inline constexpr size_t kUserRightsSize = 20;
inline constexpr size_t kDvrInfoSize = 36;
inline constexpr size_t kVersionTextSize = 32;
inline constexpr size_t kHealthSize = 116;
inline constexpr size_t kCameraTitleSize = 16;
inline constexpr size_t kChannelSlots = 16;

// Who may send a setting code.
enum class SettingDirection {
    Both,     // reported by the recorder, set by the client
    Recorder, // reported only
    Client,   // set only
};

struct SettingSpec {
    uint32_t code;
    const char* name;
    size_t size; // body size; the version text is at most this long
    SettingDirection direction;
};

// Every setting code the recorder knows, in the order it reports them.
std::span<const SettingSpec> settingSpecs();

// The entry of `code`, or nullptr for a code the recorder does not know.
const SettingSpec* findSettingSpec(uint32_t code);

// Whether `code` lies in one of the two setting families (0x03, 0x13).
bool isSettingFamily(uint32_t code);

} // namespace dvr::sim
