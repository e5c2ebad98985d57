/*
 * Builds the recorder's default data and the byte bodies it reports, and looks up or changes them
 * by code, channel or user. The constructor fills the accounts and the settings list; later
 * changes go through setSetting, which keeps the list in report order. Camera titles and the admin
 * password live inside setting bodies, so their setters rebuild those bodies. Nothing here locks,
 * so sharing one object between threads needs outside care.
 */
#include "tests/recorder_sim/RecorderConfig.h"

#include "tests/recorder_sim/SimCodes.h"
#include "tests/recorder_sim/SimDes.h"

#include <algorithm>
#include <cstring>

namespace dvr::sim {

namespace {

Bytes int32Body(int32_t value)
{
    Bytes body;
    appendU32(body, static_cast<uint32_t>(value));
    return body;
}

Bytes floatBody(float value)
{
    // The float travels as its raw bit pattern; memcpy reads it without breaking the aliasing
    // rules, and a cast would convert the number instead.
    uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    Bytes body;
    appendU32(body, bits);
    return body;
}

Bytes filled(size_t size, uint8_t value)
{
    return Bytes(size, value);
}

Bytes perChannel(uint8_t (*valueOf)(int channelIndex))
{
    Bytes body(kChannelSlots);
    for (size_t i = 0; i < kChannelSlots; ++i) {
        body[i] = valueOf(static_cast<int>(i));
    }
    return body;
}

// The enciphered block goes at the front of a 32-byte body and the rest stays zero.
Bytes passwordSetting(std::string_view password, std::string_view key)
{
    const DesBlock block = encipherPassword(password, key);
    Bytes body(32, 0);
    std::copy(block.begin(), block.end(), body.begin());
    return body;
}

Bytes ddnsBody()
{
    // User name, password and host name are laid end to end with no lengths between them, so their
    // order and widths are the format.
    Bytes body = textField("ddnsuser", 16);
    const Bytes password = textField("ddnspass", 16);
    const Bytes url = textField("dvr.example.net", 64);
    body.insert(body.end(), password.begin(), password.end());
    body.insert(body.end(), url.begin(), url.end());
    return body;
}

Bytes subUserIds()
{
    Bytes body = textField("user", 16);
    // The table has room for ten 16-byte ids, matching the 10-byte sub-user tables in the
    // settings; only the first is filled.
    body.resize(160, 0);
    return body;
}

} // namespace

Bytes makeUserRights(bool setup, bool search, bool ptz, uint8_t logoutCode, uint16_t hiddenChannels)
{
    Bytes rights(kUserRightsSize, 0);
    rights[0] = setup ? 1 : 0;
    rights[1] = search ? 1 : 0;
    rights[2] = ptz ? 1 : 0;
    rights[3] = logoutCode;
    for (size_t c = 0; c < kChannelSlots; ++c) {
        // Bit c sets byte 4 + c. For example, hiddenChannels 0x5 sets bytes 4 and 6, hiding
        // channels 1 and 3.
        rights[4 + c] = (hiddenChannels >> c) & 1u;
    }
    return rights;
}

// The caller passes the connection count to report, since the -1 in `health` only asks for a live
// count and is not looked at here. The order of the rows below is the layout of the body.
Bytes encodeHealth(const HealthStatus& health, int32_t networkConnections)
{
    Bytes body = textField(health.version, kVersionTextSize);
    appendU32(body, static_cast<uint32_t>(networkConnections));
    for (const auto* row : {&health.cameraStatus, &health.diskRecording, &health.cameraRecording,
                            &health.motion, &health.alarmIn}) {
        body.insert(body.end(), row->begin(), row->end());
    }
    return body;
}

RecorderConfig::RecorderConfig()
{
    accounts.push_back({"admin", "1234", makeUserRights(true, true, true)});
    accounts.push_back({"user", "1111", makeUserRights(true, true, true)});

    // Default member values such as cipherKey and versionText are already set when this body runs.
    // They are read once here, so assigning either member later does not change the settings built
    // from it.
    settings = {
        {CFG_LANGUAGE, int32Body(0)},
        {CFG_VIDEO_FORMAT, int32Body(1)},
        {CFG_ADMIN_PASSWORD, passwordSetting("1234", cipherKey)},
        {CFG_TIME_FORMAT, int32Body(1)},
        {CFG_DATE_FORMAT, int32Body(0)},
        {CFG_VERSION_TEXT, Bytes(versionText.begin(), versionText.end())},
        {CFG_BRIGHTNESS, filled(16, 50)},
        {CFG_CONTRAST, filled(16, 50)},
        {CFG_SEQ_DWELL_TIME, int32Body(5)},
        {CFG_SPOT_TIME, int32Body(5)},
        {CFG_TIMEDATE_DISPLAY, int32Body(1)},
        {CFG_POPUP_TIME, int32Body(0)},
        {CFG_CAMERA_ID, Bytes(256, 0)},
        {CFG_PTZ_TYPE, filled(16, 0)},
        {CFG_RECORD_STOP_KEY, int32Body(0)},
        {CFG_WATER_MARK, int32Body(0)},
        {CFG_RECORD_RESOLUTION, filled(16, 0)},
        {CFG_RECORD_USE, filled(16, 1)},
        {CFG_RECORD_QUALITY, filled(16, 2)},
        {CFG_RECORD_FRAME_RATE, filled(16, 0)},
        {CFG_RECORD_AUDIO, filled(16, 0)},
        {CFG_RECORD_DELETE_LOCK, filled(16, 0)},
        {CFG_RECORD_SCHEDULE_USE, int32Body(0)},
        {CFG_MOTION_AREA, filled(1760, 1)},
        {CFG_EVENT_QUALITY, filled(16, 2)},
        {CFG_EVENT_FRAME_RATE, filled(16, 0)},
        {CFG_EVENT_RECORD_ENABLE, filled(16, 1)},
        {CFG_EVENT_TYPE, filled(16, 0)},
        {CFG_EVENT_PRE_RECORD, filled(16, 0)},
        {CFG_EVENT_DELETE_LOCK, filled(16, 0)},
        {CFG_EVENT_SENSITIVITY, filled(16, 2)},
        {CFG_EVENT_SENSOR_TYPE, filled(16, 0)},
        {CFG_EVENT_INPUT, perChannel([](int i) { return static_cast<uint8_t>(i + 1); })},
        {CFG_EVENT_TRIGGER_OUT, filled(16, 0)},
        {CFG_EVENT_BUZZER_OUT, filled(16, 0)},
        {CFG_EVENT_DURATION, filled(16, 1)},
        {CFG_WEEK_SCHEDULE, filled(168, 1)},
        {CFG_MONTHLY_SCHEDULE, filled(744, 1)},
        {CFG_HDD_TOTAL_SIZE, floatBody(500.0f)},
        {CFG_HDD_FREE_SIZE, floatBody(120.5f)},
        {CFG_HDD_OVERWRITE, int32Body(1)},
        {CFG_DDNS, ddnsBody()},
        {CFG_SUB_USER_IDS, subUserIds()},
        {CFG_SUB_USER_SETUP, filled(10, 0)},
        {CFG_SUB_USER_SEARCH, filled(10, 0)},
        {CFG_SUB_USER_PTZ, filled(10, 0)},
        {CFG_SUB_USER_NETWORK, filled(10, 0)},
        {CFG_SUB_USER_TIMEOUT, filled(10, 0)},
    };
    // Titles come after the list is assigned, since the assignment would replace anything set
    // before it.
    for (int channel = 1; channel <= static_cast<int>(kChannelSlots); ++channel) {
        setCameraTitle(channel, "CAMERA" + std::to_string(channel));
    }
}

uint32_t RecorderConfig::modelWord() const
{
    if (model) {
        return *model;
    }
    switch (channels) {
    case 8:
        return 8;
    case 16:
        return 22;
    // Any channel count other than 8 or 16 reports the 4-channel word.
    default:
        return 4;
    }
}

Bytes RecorderConfig::dvrInfo() const
{
    if (dvrInfoBody) {
        return *dvrInfoBody;
    }
    Bytes body;
    appendU32(body, modelWord());
    const Bytes version = textField(versionText, kVersionTextSize);
    body.insert(body.end(), version.begin(), version.end());
    return body;
}

// The result refers into this object, so it is valid only while the scripts are left unchanged.
const ConnectionScript& RecorderConfig::scriptFor(int connection) const
{
    const auto it = scripts.find(connection);
    return it != scripts.end() ? it->second : defaultScript;
}

// Returns a pointer into `settings`, or null for an unknown code. Appending a setting may move the
// list and leave the pointer dangling, so use it before the next change.
const Bytes* RecorderConfig::setting(uint32_t code) const
{
    for (const SimMessage& s : settings) {
        if (s.code == code) {
            return &s.body;
        }
    }
    return nullptr;
}

void RecorderConfig::setSetting(uint32_t code, Bytes body)
{
    for (SimMessage& s : settings) {
        if (s.code == code) {
            // Replacing in place keeps the setting's position in the report.
            s.body = std::move(body);
            return;
        }
    }
    settings.push_back({code, std::move(body)});
}

// Changes one title within the body that holds them all; a channel outside the range is ignored.
void RecorderConfig::setCameraTitle(int channel, std::string_view title)
{
    if (channel < 1 || channel > static_cast<int>(kChannelSlots)) {
        return;
    }
    Bytes body = setting(CFG_CAMERA_ID) ? *setting(CFG_CAMERA_ID) : Bytes{};
    // A missing or short body is padded with zeros to full size first, so the copy below stays in
    // bounds. Channel 3, for instance, starts two title widths in.
    body.resize(kChannelSlots * kCameraTitleSize, 0);
    const Bytes field = textField(title, kCameraTitleSize);
    std::copy(field.begin(), field.end(),
              body.begin() + static_cast<std::ptrdiff_t>((channel - 1) * kCameraTitleSize));
    setSetting(CFG_CAMERA_ID, std::move(body));
}

std::string RecorderConfig::cameraTitle(int channel) const
{
    const Bytes* body = setting(CFG_CAMERA_ID);
    const size_t offset = static_cast<size_t>(channel - 1) * kCameraTitleSize;
    // For channel 0 the offset has wrapped to a huge value, so the channel is tested before the
    // offset is used. A body too short to hold the whole title gives an empty string.
    if (channel < 1 || !body || body->size() < offset + kCameraTitleSize) {
        return {};
    }
    return std::string(fieldText(std::span(body->data() + offset, kCameraTitleSize)));
}

// An unknown user is added with setup, search and PTZ rights and no hidden channels.
void RecorderConfig::setPassword(std::string_view userId, std::string_view password)
{
    Account* account = findAccount(userId);
    if (!account) {
        accounts.push_back({std::string(userId), {}, makeUserRights(true, true, true)});
        // The pointer is taken after the push, because growing the vector may move the accounts.
        account = &accounts.back();
    }
    account->password = std::string(password);
    if (userId == "admin") {
        setSetting(CFG_ADMIN_PASSWORD, passwordSetting(password, cipherKey));
    }
}

Account* RecorderConfig::findAccount(std::string_view userId)
{
    const auto it = std::find_if(accounts.begin(), accounts.end(),
                                 [&](const Account& a) { return a.userId == userId; });
    return it != accounts.end() ? &*it : nullptr;
}

const Account* RecorderConfig::findAccount(std::string_view userId) const
{
    // The cast lets both overloads share one search; the other one only reads, so the object is
    // not changed through it.
    return const_cast<RecorderConfig*>(this)->findAccount(userId);
}

// Dots are skipped and digits accumulate, so "1.5.7" goes 1, 15, 157. Reading stops at the first
// other character: "1.5.7b" also gives 157, and a text that is empty or starts with a letter gives
// 0.
int RecorderConfig::firmwareNumber() const
{
    int number = 0;
    for (const char c : versionText) {
        if (c == '.')
            continue;
        if (c < '0' || c > '9')
            break;
        number = number * 10 + (c - '0');
        // Stopping here prevents int overflow: one more digit on 100000000 gives at most
        // 1000000009, which still fits in 32 bits.
        if (number > 100000000)
            break;
    }
    return number;
}

} // namespace dvr::sim
