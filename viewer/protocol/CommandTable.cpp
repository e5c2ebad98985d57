/*
 * Holds the protocol's codes in one constant array and answers questions about them by binary
 * search. findCommand() does the search, and the two setting queries build on it, adding a test of
 * the code's family and then reading the sender or the failure text. The search is right only
 * while the rows are in ascending order, which a compile-time check enforces. The data is
 * read-only and built at compile time, so no call order or locking is needed.
 */
#include "viewer/protocol/CommandTable.h"

#include <algorithm>
#include <array>

namespace dvr {
namespace {

// Short names that keep each table row on one line. They sit in the unnamed namespace, so they do
// not reach other source files.
constexpr auto C = CommandSender::Client;
constexpr auto R = CommandSender::Recorder;
constexpr auto B = CommandSender::Both;
constexpr auto None = BodyKind::None;
constexpr auto Fixed = BodyKind::Fixed;
constexpr auto Text = BodyKind::Text;

// Expands to the first two fields of a row, the code and its spelling as text. Taking both from
// one argument keeps the name in step with the constant, and the macro is undefined again after
// the table.
#define DVR_CODE(name) name, #name

// Each row gives code, name, sender, body kind, body size and failure text, in the order of the
// CommandInfo fields. A new row goes at the place its numeric value demands, not beside related
// names. For Fixed rows the size is the exact body length; for Text rows it is the storage field,
// so CFG_VERSION_TEXT has 32 and RSP_LOG_TEXT has 0. A setting with no failure text, such as
// CFG_WATER_MARK, is still a known code.
constexpr CommandInfo kCommands[] = {
    {DVR_CODE(CMD_LOGIN), C, Fixed, 48, nullptr},
    {DVR_CODE(CMD_GET_DVR_INFO), C, None, 0, nullptr},
    {DVR_CODE(CMD_PTZ_UP), C, Fixed, 4, nullptr},
    {DVR_CODE(CMD_PTZ_UP_RIGHT), C, Fixed, 4, nullptr},
    {DVR_CODE(CMD_PTZ_RIGHT), C, Fixed, 4, nullptr},
    {DVR_CODE(CMD_PTZ_DOWN_RIGHT), C, Fixed, 4, nullptr},
    {DVR_CODE(CMD_PTZ_DOWN), C, Fixed, 4, nullptr},
    {DVR_CODE(CMD_PTZ_DOWN_LEFT), C, Fixed, 4, nullptr},
    {DVR_CODE(CMD_PTZ_LEFT), C, Fixed, 4, nullptr},
    {DVR_CODE(CMD_PTZ_UP_LEFT), C, Fixed, 4, nullptr},
    {DVR_CODE(CMD_PTZ_ZOOM_PLUS), C, Fixed, 4, nullptr},
    {DVR_CODE(CMD_PTZ_ZOOM_MINUS), C, Fixed, 4, nullptr},
    {DVR_CODE(CMD_PTZ_FOCUS_PLUS), C, Fixed, 4, nullptr},
    {DVR_CODE(CMD_PTZ_FOCUS_MINUS), C, Fixed, 4, nullptr},
    {DVR_CODE(CMD_PRESET_SET), C, Fixed, 8, nullptr},
    {DVR_CODE(CMD_PRESET_CLEAR), C, Fixed, 8, nullptr},
    {DVR_CODE(CMD_PRESET_GOTO), C, Fixed, 8, nullptr},
    {DVR_CODE(RSP_LOGIN_OK), R, None, 0, nullptr},
    {DVR_CODE(RSP_LOGIN_FAILED), R, None, 0, nullptr},
    {DVR_CODE(RSP_DVR_INFO), R, Fixed, 36, nullptr},
    {DVR_CODE(RSP_CONNECTION_FULL), R, None, 0, nullptr},
    {DVR_CODE(CMD_GET_ALL_SETTINGS), C, None, 0, nullptr},
    {DVR_CODE(CMD_GET_CAMERA_IDS), C, None, 0, nullptr},
    {DVR_CODE(CFG_LANGUAGE), B, Fixed, 4, "Error Set System LANGUAGE!!!"},
    {DVR_CODE(CFG_ADMIN_PASSWORD), B, Fixed, 32, "Error Set System PASSWORD!!!"},
    {DVR_CODE(CFG_TIME_FORMAT), B, Fixed, 4, "Error Set System TIME FORMAT!!!"},
    {DVR_CODE(CFG_DATE_FORMAT), B, Fixed, 4, "Error Set System DATE FORMAT!!!"},
    {DVR_CODE(CFG_BRIGHTNESS), B, Fixed, 16, "Error Set Display BRIGHTNESS!!!"},
    {DVR_CODE(CFG_CONTRAST), B, Fixed, 16, "Error Set Display CONTRAST!!!"},
    {DVR_CODE(CFG_SEQ_DWELL_TIME), B, Fixed, 4, "Error Set Display SEQDWELL TIME!!!"},
    {DVR_CODE(CFG_TIMEDATE_DISPLAY), B, Fixed, 4, "Error Set Display TIMEDATE DISP!!!"},
    {DVR_CODE(CFG_RECORD_USE), B, Fixed, 16, "Error Set Record Use!!!"},
    {DVR_CODE(CFG_RECORD_FRAME_RATE), B, Fixed, 16, "Error Set Record Frame Rate!!!"},
    {DVR_CODE(CFG_RECORD_QUALITY), B, Fixed, 16, "Error Set Record Quality!!!"},
    {DVR_CODE(CFG_RECORD_AUDIO), B, Fixed, 16, "Error Set Record Audio !!!"},
    {DVR_CODE(CFG_HDD_OVERWRITE), B, Fixed, 4, "Error Set HDD OverWrite!!!"},
    {DVR_CODE(CFG_CAMERA_ID), B, Fixed, 256, "Error Set Cam/PTZ CAMID!!!"},
    {DVR_CODE(CFG_PTZ_TYPE), B, Fixed, 16, "Error Set Cam/PTZ PTZTYPE!!!"},
    {DVR_CODE(RSP_SETTINGS_END), R, None, 0, nullptr},
    {DVR_CODE(CMD_GROUP_END), C, None, 0, nullptr},
    {DVR_CODE(RSP_GROUP_APPLIED), R, None, 0, nullptr},
    {DVR_CODE(RSP_GROUP_FAILED), R, Fixed, 4, nullptr},
    {DVR_CODE(CMD_AUDIO_ON), C, Fixed, 4, nullptr},
    {DVR_CODE(CMD_AUDIO_OFF), C, None, 0, nullptr},
    {DVR_CODE(CMD_TALK_ON), C, None, 0, nullptr},
    {DVR_CODE(CMD_TALK_OFF), C, None, 0, nullptr},
    {DVR_CODE(CMD_PLAYBACK_START), C, Fixed, 28, nullptr},
    {DVR_CODE(CMD_PLAYBACK_STOP), C, None, 0, nullptr},
    {DVR_CODE(CMD_DOWNLOAD_END), C, Fixed, 24, nullptr},
    {DVR_CODE(CMD_CHANNEL_MASK), C, Fixed, 4, nullptr},
    {DVR_CODE(CMD_VIEW_FULL_FRAME), C, Fixed, 4, nullptr},
    {DVR_CODE(CMD_SEARCH_DAY), C, Fixed, 12, nullptr},
    {DVR_CODE(CMD_GET_USER_RIGHTS), C, Fixed, 16, nullptr},
    {DVR_CODE(CMD_GET_HEALTH), C, None, 0, nullptr},
    {DVR_CODE(CMD_GET_LOG), C, None, 0, nullptr},
    {DVR_CODE(RSP_SEARCH_HOURS), R, Fixed, 24, nullptr},
    {DVR_CODE(RSP_SEARCH_MINUTES), R, Fixed, 960, nullptr},
    {DVR_CODE(RSP_PLAYBACK_START_FAILED), R, None, 0, nullptr},
    {DVR_CODE(RSP_PLAYBACK_END), R, None, 0, nullptr},
    {DVR_CODE(RSP_ALARM_EVENT), R, Fixed, 4, nullptr},
    {DVR_CODE(RSP_MOTION_EVENT), R, Fixed, 4, nullptr},
    {DVR_CODE(RSP_DAY_MAP), R, Fixed, 23040, nullptr},
    {DVR_CODE(RSP_USER_RIGHTS), R, Fixed, 20, nullptr},
    {DVR_CODE(RSP_HEALTH), R, Fixed, 116, nullptr},
    {DVR_CODE(RSP_LOG_TEXT), R, Text, 0, nullptr},
    {DVR_CODE(CFG_VIDEO_FORMAT), R, Fixed, 4, nullptr},
    {DVR_CODE(CFG_VERSION_TEXT), R, Text, 32, nullptr},
    {DVR_CODE(CFG_SPOT_TIME), B, Fixed, 4, "Error Set Display SPOT TIME!!!"},
    {DVR_CODE(CFG_POPUP_TIME), B, Fixed, 4, "Error Set Display POPUP ENABLE!!!"},
    {DVR_CODE(CFG_RECORD_STOP_KEY), B, Fixed, 4, "Error Set Recotd Stopkey!!!"},
    {DVR_CODE(CFG_WATER_MARK), B, Fixed, 4, nullptr},
    {DVR_CODE(CFG_RECORD_RESOLUTION), B, Fixed, 16, nullptr},
    {DVR_CODE(CFG_RECORD_DELETE_LOCK), B, Fixed, 16, "Error Set Record Delete Lock!!!"},
    {DVR_CODE(CFG_EVENT_QUALITY), B, Fixed, 16, "Error Set Event Quality!!!"},
    {DVR_CODE(CFG_EVENT_FRAME_RATE), B, Fixed, 16, "Error Set Event Frame Rate!!!"},
    {DVR_CODE(CFG_EVENT_RECORD_ENABLE), R, Fixed, 16, "Error Set Event Record Enable!!!"},
    {DVR_CODE(CFG_EVENT_TYPE), B, Fixed, 16, "Error Set Event Type!!!"},
    {DVR_CODE(CFG_EVENT_PRE_RECORD), B, Fixed, 16, "Error Set Event Pre Record!!!"},
    {DVR_CODE(CFG_EVENT_DELETE_LOCK), R, Fixed, 16, "Error Set Event Delete Lock!!!"},
    {DVR_CODE(CFG_EVENT_SENSITIVITY), B, Fixed, 16, "Error Set Event Senstivility!!!"},
    {DVR_CODE(CFG_EVENT_SENSOR_TYPE), B, Fixed, 16, "Error Set Event SensorType!!!"},
    {DVR_CODE(CFG_EVENT_INPUT), B, Fixed, 16, "Error Set Event Input!!!"},
    {DVR_CODE(CFG_EVENT_TRIGGER_OUT), B, Fixed, 16, "Error Set Event Trigger Out!!!"},
    {DVR_CODE(CFG_EVENT_BUZZER_OUT), B, Fixed, 16, "Error Set Event Buzzer Out!!!"},
    {DVR_CODE(CFG_EVENT_DURATION), B, Fixed, 16, "Error Set Event Duration!!!"},
    {DVR_CODE(CFG_MOTION_AREA), B, Fixed, 1760, "Error Set Motion Area!!!"},
    {DVR_CODE(CFG_RECORD_SCHEDULE_USE), B, Fixed, 4, "Error Set Record Schedule Use!!!"},
    {DVR_CODE(CFG_WEEK_SCHEDULE), B, Fixed, 168, "Error Set Week Schedule!!!"},
    {DVR_CODE(CFG_MONTHLY_SCHEDULE), B, Fixed, 744, "Error Set Monthly Schedule!!!"},
    {DVR_CODE(CFG_HDD_TOTAL_SIZE), R, Fixed, 4, nullptr},
    {DVR_CODE(CFG_HDD_FREE_SIZE), R, Fixed, 4, nullptr},
    {DVR_CODE(CFG_DDNS), R, Fixed, 96, nullptr},
    {DVR_CODE(CFG_USER_PASSWORD), C, Fixed, 32, nullptr},
    {DVR_CODE(CFG_SUB_USER_IDS), B, Fixed, 160, nullptr},
    {DVR_CODE(CFG_SUB_USER_SETUP), B, Fixed, 10, nullptr},
    {DVR_CODE(CFG_SUB_USER_SEARCH), B, Fixed, 10, nullptr},
    {DVR_CODE(CFG_SUB_USER_PTZ), B, Fixed, 10, nullptr},
    {DVR_CODE(CFG_SUB_USER_NETWORK), B, Fixed, 10, nullptr},
    {DVR_CODE(CFG_SUB_USER_TIMEOUT), B, Fixed, 10, nullptr},
};

#undef DVR_CODE

// Compares each row with the one before it, which is enough to prove the order of the whole table.
// Being constexpr, it runs in the static_assert below and costs nothing at run time.
constexpr bool sortedByCode()
{
    for (std::size_t i = 1; i < std::size(kCommands); ++i) {
        // The test is >= and not >, so a code listed twice is refused as well as one out of place.
        if (kCommands[i - 1].code >= kCommands[i].code)
            return false;
    }
    return true;
}
// Without this, a misplaced row would compile, and findCommand() could then miss codes that are in
// the table.
static_assert(sortedByCode(), "the command table must stay ordered by code");

} // namespace

std::span<const CommandInfo> commandTable()
{
    // The span refers to an array that lives as long as the program, so callers may keep it, or
    // pointers to its rows.
    return kCommands;
}

const CommandInfo* findCommand(CommandCode code)
{
    // Finds the first row whose code is not less than the one wanted, which is either the match or
    // the place where it would stand.
    const auto it = std::lower_bound(std::begin(kCommands), std::end(kCommands), code,
                                     [](const CommandInfo& e, CommandCode c) { return e.code < c; });
    // Both tests are needed, in this order. A code above the last row, such as 0x13000029, yields
    // the end, which must not be dereferenced. A code in a gap yields its next neighbour:
    // 0x03000002 lands on CFG_TIME_FORMAT, 0x03000003, and is rejected by the comparison.
    if (it == std::end(kCommands) || it->code != code)
        return nullptr;
    return &*it;
}

// Accepts a code only when it is listed, belongs to a setting family and can come from the
// recorder. CFG_HDD_TOTAL_SIZE passes as recorder-only and CFG_LANGUAGE as two-way;
// CFG_USER_PASSWORD fails because only the viewer sends it, and RSP_HEALTH fails on its family.
bool isReportedSetting(CommandCode code)
{
    const CommandInfo* info = findCommand(code);
    // The null test comes first because an unlisted code has no row to read the sender from.
    return info && isSettingFamily(code) && info->sender != CommandSender::Client;
}

const char* settingFailureText(CommandCode code)
{
    const CommandInfo* info = findCommand(code);
    // A null result has three possible causes: the code is unlisted, it is not a setting, or its
    // row has no text. Callers that must tell these apart should use findCommand().
    return info && isSettingFamily(code) ? info->failureText : nullptr;
}

} // namespace dvr
