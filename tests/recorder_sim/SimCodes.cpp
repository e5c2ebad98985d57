/*
 * Holds the table of setting codes, with body size and permitted direction for each, and answers
 * lookups on it. The whole table is handed out as a span and single entries as pointers, all into
 * the same constant array, so nothing is copied and no locking is needed. The family test looks at
 * the code's number alone and does not consult the table.
 */
#include "tests/recorder_sim/SimCodes.h"

#include <array>

namespace dvr::sim {

namespace {

using D = SettingDirection;

// The array length is written out: a new row needs 49 raised, or the build fails. A length above
// the number of rows would leave zeroed entries with a null name, and code 0, which is CMD_LOGIN,
// would then be found as a setting.
constexpr std::array<SettingSpec, 49> kSpecs{{
    {CFG_LANGUAGE, "LANGUAGE", 4, D::Both},
    {CFG_ADMIN_PASSWORD, "ADMIN_PASSWORD", 32, D::Both},
    {CFG_TIME_FORMAT, "TIME_FORMAT", 4, D::Both},
    {CFG_DATE_FORMAT, "DATE_FORMAT", 4, D::Both},
    {CFG_BRIGHTNESS, "BRIGHTNESS", 16, D::Both},
    {CFG_CONTRAST, "CONTRAST", 16, D::Both},
    {CFG_SEQ_DWELL_TIME, "SEQ_DWELL_TIME", 4, D::Both},
    {CFG_TIMEDATE_DISPLAY, "TIMEDATE_DISPLAY", 4, D::Both},
    {CFG_RECORD_USE, "RECORD_USE", 16, D::Both},
    {CFG_RECORD_FRAME_RATE, "RECORD_FRAME_RATE", 16, D::Both},
    {CFG_RECORD_QUALITY, "RECORD_QUALITY", 16, D::Both},
    {CFG_RECORD_AUDIO, "RECORD_AUDIO", 16, D::Both},
    {CFG_HDD_OVERWRITE, "HDD_OVERWRITE", 4, D::Both},
    {CFG_CAMERA_ID, "CAMERA_ID", 256, D::Both},
    {CFG_PTZ_TYPE, "PTZ_TYPE", 16, D::Both},
    {CFG_VIDEO_FORMAT, "VIDEO_FORMAT", 4, D::Recorder},
    {CFG_VERSION_TEXT, "VERSION_TEXT", 31, D::Recorder},
    {CFG_SPOT_TIME, "SPOT_TIME", 4, D::Both},
    {CFG_POPUP_TIME, "POPUP_TIME", 4, D::Both},
    {CFG_RECORD_STOP_KEY, "RECORD_STOP_KEY", 4, D::Both},
    {CFG_WATER_MARK, "WATER_MARK", 4, D::Both},
    {CFG_RECORD_RESOLUTION, "RECORD_RESOLUTION", 16, D::Both},
    {CFG_RECORD_DELETE_LOCK, "RECORD_DELETE_LOCK", 16, D::Both},
    {CFG_EVENT_QUALITY, "EVENT_QUALITY", 16, D::Both},
    {CFG_EVENT_FRAME_RATE, "EVENT_FRAME_RATE", 16, D::Both},
    {CFG_EVENT_RECORD_ENABLE, "EVENT_RECORD_ENABLE", 16, D::Recorder},
    {CFG_EVENT_TYPE, "EVENT_TYPE", 16, D::Both},
    {CFG_EVENT_PRE_RECORD, "EVENT_PRE_RECORD", 16, D::Both},
    {CFG_EVENT_DELETE_LOCK, "EVENT_DELETE_LOCK", 16, D::Recorder},
    {CFG_EVENT_SENSITIVITY, "EVENT_SENSITIVITY", 16, D::Both},
    {CFG_EVENT_SENSOR_TYPE, "EVENT_SENSOR_TYPE", 16, D::Both},
    {CFG_EVENT_INPUT, "EVENT_INPUT", 16, D::Both},
    {CFG_EVENT_TRIGGER_OUT, "EVENT_TRIGGER_OUT", 16, D::Both},
    {CFG_EVENT_BUZZER_OUT, "EVENT_BUZZER_OUT", 16, D::Both},
    {CFG_EVENT_DURATION, "EVENT_DURATION", 16, D::Both},
    {CFG_MOTION_AREA, "MOTION_AREA", 1760, D::Both},
    {CFG_RECORD_SCHEDULE_USE, "RECORD_SCHEDULE_USE", 4, D::Both},
    {CFG_WEEK_SCHEDULE, "WEEK_SCHEDULE", 168, D::Both},
    {CFG_MONTHLY_SCHEDULE, "MONTHLY_SCHEDULE", 744, D::Both},
    {CFG_HDD_TOTAL_SIZE, "HDD_TOTAL_SIZE", 4, D::Recorder},
    {CFG_HDD_FREE_SIZE, "HDD_FREE_SIZE", 4, D::Recorder},
    {CFG_DDNS, "DDNS", 96, D::Recorder},
    {CFG_USER_PASSWORD, "USER_PASSWORD", 32, D::Client},
    {CFG_SUB_USER_IDS, "SUB_USER_IDS", 160, D::Both},
    {CFG_SUB_USER_SETUP, "SUB_USER_SETUP", 10, D::Both},
    {CFG_SUB_USER_SEARCH, "SUB_USER_SEARCH", 10, D::Both},
    {CFG_SUB_USER_PTZ, "SUB_USER_PTZ", 10, D::Both},
    {CFG_SUB_USER_NETWORK, "SUB_USER_NETWORK", 10, D::Both},
    {CFG_SUB_USER_TIMEOUT, "SUB_USER_TIMEOUT", 10, D::Both},
}};

} // namespace

// The span covers client-only entries such as USER_PASSWORD too, so a caller that reports settings
// has to check `direction`.
std::span<const SettingSpec> settingSpecs()
{
    return kSpecs;
}

// Scans in table order and returns the first match. The pointer stays valid for the whole run.
const SettingSpec* findSettingSpec(uint32_t code)
{
    for (const SettingSpec& spec : kSpecs) {
        if (spec.code == code) {
            return &spec;
        }
    }
    return nullptr;
}

// Compares the top byte: 0x13000019 gives 0x13 and passes, 0x02000019 gives 0x02 and does not. A
// code can pass and still be unknown: 0x03000002 has no table entry.
bool isSettingFamily(uint32_t code)
{
    const uint32_t family = code >> 24;
    return family == 0x03 || family == 0x13;
}

} // namespace dvr::sim
