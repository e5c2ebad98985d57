/*
 * Moves single recorder settings between the mirror struct and their wire bytes, driven by one
 * table that ties each command code to a struct field. Wire<T> says how a type is laid out,
 * FieldRef finds the field, and field() joins the two into a table row of size, load and store. A
 * reply is looked up by code, laid over the field's present bytes and stored back; an outgoing
 * body is just the load half. The table is constant, so the only state changed is the DvrSettings
 * object itself.
 */
#include "viewer/protocol/DvrSettings.h"

#include "platform/bytes/Bytes.h"

#include <algorithm>
#include <cstring>
#include <type_traits>
#include <utility>

namespace {

// The wire form of each kind of field.
template <typename T>
struct Wire;

template <>
struct Wire<uint8_t> {
    static constexpr std::size_t size = 1;
    static void put(uint8_t* out, uint8_t v) { *out = v; }
    static void get(const uint8_t* in, uint8_t& v) { v = *in; }
};

template <>
struct Wire<char> {
    static constexpr std::size_t size = 1;
    static void put(uint8_t* out, char v) { *out = static_cast<uint8_t>(v); }
    static void get(const uint8_t* in, char& v) { v = static_cast<char>(*in); }
};

template <>
struct Wire<int32_t> {
    static constexpr std::size_t size = 4;
    static void put(uint8_t* out, int32_t v) { dvr::putLE32(out, static_cast<uint32_t>(v)); }
    static void get(const uint8_t* in, int32_t& v) { v = dvr::getLE32s(in); }
};

template <>
struct Wire<float> {
    static constexpr std::size_t size = 4;
    static void put(uint8_t* out, float v) { dvr::putLEFloat(out, v); }
    static void get(const uint8_t* in, float& v) { v = dvr::getLEFloat(in); }
};

// Arrays go out element by element with no padding or count, and nest: the motion area is 16
// arrays of 110 bytes, so channel 2, row 1, column 3 lies at 110 + 1 * 11 + 3 = 124. The element
// type needs a Wire of its own.
template <typename T, std::size_t N>
struct Wire<std::array<T, N>> {
    static constexpr std::size_t size = N * Wire<T>::size;
    static void put(uint8_t* out, const std::array<T, N>& a)
    {
        for (const T& v : a) {
            Wire<T>::put(out, v);
            out += Wire<T>::size;
        }
    }
    static void get(const uint8_t* in, std::array<T, N>& a)
    {
        for (T& v : a) {
            Wire<T>::get(in, v);
            in += Wire<T>::size;
        }
    }
};

// CFG_DDNS carries the whole group: user id, password, URL.
template <>
struct Wire<DdnsSettings> {
    using Id = decltype(DdnsSettings::userId);
    using Url = decltype(DdnsSettings::url);
    // 2 * 16 + 64 = 96 bytes. The fixed offsets 16 and 32 below hold only while user id and
    // password are 16 characters each; a change to either length must change them too.
    static constexpr std::size_t size = 2 * Wire<Id>::size + Wire<Url>::size;
    static void put(uint8_t* out, const DdnsSettings& d)
    {
        Wire<Id>::put(out, d.userId);
        Wire<Id>::put(out + 16, d.password);
        Wire<Url>::put(out + 32, d.url);
    }
    static void get(const uint8_t* in, DdnsSettings& d)
    {
        Wire<Id>::get(in, d.userId);
        Wire<Id>::get(in + 16, d.password);
        Wire<Url>::get(in + 32, d.url);
    }
};

// One table row. load writes exactly size bytes and store reads exactly size bytes; neither is
// told the buffer's length, so the caller must provide that much.
struct SettingField {
    CommandCode code;
    std::size_t size;
    void (*load)(const DvrSettings&, uint8_t*);
    void (*store)(DvrSettings&, const uint8_t*);
};

// The field `Member` of the group `Group`, or the whole group when Member is null.
template <auto Group, auto Member = nullptr>
struct FieldRef {
    // Taking settings as auto& lets one accessor serve both directions: a const DvrSettings gives
    // a const field for load, a mutable one a writable field for store.
    static auto& of(auto& settings)
    {
        if constexpr (std::is_null_pointer_v<decltype(Member)>)
            return settings.*Group;
        else
            return (settings.*Group).*Member;
    }
    using Type = std::remove_cvref_t<decltype(of(std::declval<DvrSettings&>()))>;
};

// Group and Member are template arguments, so the two lambdas capture nothing and can convert to
// the plain function pointers of SettingField. That also lets the whole table be built at compile
// time.
template <auto Group, auto Member = nullptr>
constexpr SettingField field(CommandCode code)
{
    using Ref = FieldRef<Group, Member>;
    using W = Wire<typename Ref::Type>;
    return {code, W::size, [](const DvrSettings& s, uint8_t* out) { W::put(out, Ref::of(s)); },
            [](DvrSettings& s, const uint8_t* in) { W::get(in, Ref::of(s)); }};
}

using S = DvrSettings;

// A code absent from this table is unknown to all three public methods. Rows are found by code, so
// their order carries no meaning, but each code must appear once because the search stops at the
// first match. A field of a new type needs a Wire specialization first.
constexpr SettingField kFields[] = {
    field<&S::system, &SystemSettings::language>(CFG_LANGUAGE),
    field<&S::system, &SystemSettings::adminPassword>(CFG_ADMIN_PASSWORD),
    field<&S::system, &SystemSettings::timeFormat>(CFG_TIME_FORMAT),
    field<&S::system, &SystemSettings::dateFormat>(CFG_DATE_FORMAT),
    field<&S::display, &DisplaySettings::brightness>(CFG_BRIGHTNESS),
    field<&S::display, &DisplaySettings::contrast>(CFG_CONTRAST),
    field<&S::display, &DisplaySettings::seqDwellTime>(CFG_SEQ_DWELL_TIME),
    field<&S::display, &DisplaySettings::timeDateOsd>(CFG_TIMEDATE_DISPLAY),
    field<&S::record, &RecordSettings::use>(CFG_RECORD_USE),
    field<&S::record, &RecordSettings::frameRate>(CFG_RECORD_FRAME_RATE),
    field<&S::record, &RecordSettings::quality>(CFG_RECORD_QUALITY),
    field<&S::record, &RecordSettings::audio>(CFG_RECORD_AUDIO),
    field<&S::hdd, &HddSettings::overwrite>(CFG_HDD_OVERWRITE),
    field<&S::camera, &CameraSettings::cameraId>(CFG_CAMERA_ID),
    field<&S::camera, &CameraSettings::ptzType>(CFG_PTZ_TYPE),
    field<&S::system, &SystemSettings::videoFormat>(CFG_VIDEO_FORMAT),
    field<&S::system, &SystemSettings::versionText>(CFG_VERSION_TEXT),
    field<&S::display, &DisplaySettings::spotTime>(CFG_SPOT_TIME),
    field<&S::display, &DisplaySettings::popupTime>(CFG_POPUP_TIME),
    field<&S::record, &RecordSettings::stopKey>(CFG_RECORD_STOP_KEY),
    field<&S::record, &RecordSettings::waterMark>(CFG_WATER_MARK),
    field<&S::record, &RecordSettings::resolution>(CFG_RECORD_RESOLUTION),
    field<&S::record, &RecordSettings::deleteLock>(CFG_RECORD_DELETE_LOCK),
    field<&S::event, &EventSettings::quality>(CFG_EVENT_QUALITY),
    field<&S::event, &EventSettings::frameRate>(CFG_EVENT_FRAME_RATE),
    field<&S::event, &EventSettings::recordEnable>(CFG_EVENT_RECORD_ENABLE),
    field<&S::event, &EventSettings::type>(CFG_EVENT_TYPE),
    field<&S::event, &EventSettings::preRecord>(CFG_EVENT_PRE_RECORD),
    field<&S::event, &EventSettings::deleteLock>(CFG_EVENT_DELETE_LOCK),
    field<&S::event, &EventSettings::sensitivity>(CFG_EVENT_SENSITIVITY),
    field<&S::event, &EventSettings::sensorType>(CFG_EVENT_SENSOR_TYPE),
    field<&S::event, &EventSettings::input>(CFG_EVENT_INPUT),
    field<&S::event, &EventSettings::triggerOut>(CFG_EVENT_TRIGGER_OUT),
    field<&S::event, &EventSettings::buzzerOut>(CFG_EVENT_BUZZER_OUT),
    field<&S::event, &EventSettings::duration>(CFG_EVENT_DURATION),
    field<&S::motionArea, &MotionAreaSettings::area>(CFG_MOTION_AREA),
    field<&S::record, &RecordSettings::scheduleUse>(CFG_RECORD_SCHEDULE_USE),
    field<&S::schedule, &ScheduleSettings::week>(CFG_WEEK_SCHEDULE),
    field<&S::schedule, &ScheduleSettings::month>(CFG_MONTHLY_SCHEDULE),
    field<&S::hdd, &HddSettings::totalGb>(CFG_HDD_TOTAL_SIZE),
    field<&S::hdd, &HddSettings::freeGb>(CFG_HDD_FREE_SIZE),
    field<&S::ddns>(CFG_DDNS),
    field<&S::subUser, &SubUserSettings::userId>(CFG_SUB_USER_IDS),
    field<&S::subUser, &SubUserSettings::setup>(CFG_SUB_USER_SETUP),
    field<&S::subUser, &SubUserSettings::search>(CFG_SUB_USER_SEARCH),
    field<&S::subUser, &SubUserSettings::ptz>(CFG_SUB_USER_PTZ),
    field<&S::subUser, &SubUserSettings::network>(CFG_SUB_USER_NETWORK),
    field<&S::subUser, &SubUserSettings::timeout>(CFG_SUB_USER_TIMEOUT),
};

// The motion area is the largest field: 16 channels * 110 cells = 1760 bytes. applyReply sizes its
// stack buffer by this, and the check below stops the build if a larger field joins the table.
constexpr std::size_t kLargestField = 1760;

constexpr bool fitsScratch()
{
    for (const SettingField& f : kFields) {
        if (f.size > kLargestField)
            return false;
    }
    return true;
}
static_assert(fitsScratch(), "a setting field is larger than the scratch buffer");

// Returns a pointer into the constant table, so it stays valid for the whole run, or null when no
// row has the code.
const SettingField* findField(CommandCode code)
{
    const auto it = std::find_if(std::begin(kFields), std::end(kFields),
                                 [code](const SettingField& f) { return f.code == code; });
    return it == std::end(kFields) ? nullptr : &*it;
}

} // namespace

// Works on the wire bytes rather than the field, so one path serves numbers, texts and arrays
// alike. An unknown code leaves the settings untouched.
DvrSettings::Reply DvrSettings::applyReply(CommandCode code, std::span<const uint8_t> body)
{
    const SettingField* f = findField(code);
    if (!f)
        return Reply::NotStored;
    uint8_t bytes[kLargestField];
    // The present value goes in first so that a short body keeps the rest of the field, and no
    // uninitialized byte is stored. An int32 holding 300 (2C 01 00 00) that receives the single
    // byte 05 becomes 05 01 00 00, which is 261.
    f->load(*this, bytes);
    // The version text arrives without a terminator; it keeps room for one.
    const std::size_t room = code == CFG_VERSION_TEXT ? f->size - 1 : f->size;
    // For the 32-byte version text room is 31, so a 32-byte body gives n = 31 and is reported as
    // Cut; a 31-byte one fits.
    const std::size_t n = std::min(body.size(), room);
    // An empty body may come with a null data pointer, which memcpy must not be given even for
    // zero bytes.
    if (n > 0)
        std::memcpy(bytes, body.data(), n);
    // n is at most 31 here, so the NUL stays inside the field. It ends the text right after the
    // new bytes, hiding what is left of a longer old one; an empty body therefore leaves an empty
    // text.
    if (code == CFG_VERSION_TEXT)
        bytes[n] = 0;
    f->store(*this, bytes);
    return body.size() > room ? Reply::Cut : Reply::Stored;
}

// The result always has the field's full size, for example 7 * 24 = 168 bytes for the week
// schedule, since load fills all of it. No field has size 0, so an empty vector can only mean an
// unknown code.
std::vector<uint8_t> DvrSettings::settingBody(CommandCode code) const
{
    const SettingField* f = findField(code);
    if (!f)
        return {};
    std::vector<uint8_t> out(f->size);
    f->load(*this, out.data());
    return out;
}

std::size_t DvrSettings::fieldSize(CommandCode code)
{
    const SettingField* f = findField(code);
    return f ? f->size : 0;
}
