#pragma once
// The viewer's mirror of the recorder's settings, in ten groups. Each CFG_ code
// of the control protocol carries exactly one field (or, for DDNS, one group) in
// the field's wire form: little-endian int32 and float32, byte arrays as they
// are, texts NUL-terminated inside their fixed-size field. Per-channel arrays
// always have 16 entries, entry i for channel i + 1, whatever the channel count;
// entries beyond the channel count are carried along unchanged.
//
// Zero-filled when built; each reply overwrites its field, nothing else clears it.

#include "viewer/protocol/CommandCode.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

using ChannelBytes = std::array<uint8_t, 16>;

struct SystemSettings {
    int32_t language = 0;    // 0 ENGLISH, 1 CHINESS, 2 JAPAN, 3 KOREAN, 4 TURKEY, 5 ITALIAN
    int32_t videoFormat = 0; // 0 NTSC, other PAL
    std::array<uint8_t, 32> adminPassword{}; // 8 enciphered bytes, 24 zero bytes
    int32_t timeFormat = 0;  // 0 12HOUR, 1 24HOUR
    int32_t dateFormat = 0;  // 0 MM-DD-YY, 1 DD-MM-YY, 2 YY-MM-DD
    std::array<char, 32> versionText{};
};

struct DisplaySettings {
    ChannelBytes brightness{}; // 0..99
    ChannelBytes contrast{};   // 0..99
    int32_t seqDwellTime = 0;  // seconds, 1..60
    int32_t spotTime = 0;      // seconds, 1..60
    int32_t timeDateOsd = 0;   // 0 OFF, 1 ON
    int32_t popupTime = 0;     // 0 off, else seconds 3..60
};

struct CameraSettings {
    std::array<std::array<char, 16>, 16> cameraId{}; // camera titles
    ChannelBytes ptzType{};                          // PTZ protocol index 0..17
};

struct RecordSettings {
    int32_t stopKey = 0;   // 0 Disable, 1 Enable
    int32_t waterMark = 0; // 0 Disable, 1 Enable
    ChannelBytes resolution{}; // 0 FULL, 1 HALF, 2 NORMAL
    ChannelBytes use{};        // 0 Disable, 1 Manual, 2 Schedule, 3 Event
    ChannelBytes quality{};    // 0 VERY HIGH .. 4 VERY LOW
    ChannelBytes frameRate{};  // frame-rate index 0..6
    ChannelBytes audio{};      // 0 OFF, 1 ON
    ChannelBytes deleteLock{}; // 0 No, 1 Yes
    int32_t scheduleUse = 0;   // 0 None, 1 WEEKLY, 2 MONTHLY
};

struct MotionAreaSettings {
    // Per channel 10 rows by 11 columns, row r, column c at r * 11 + c; non-zero = watched.
    std::array<std::array<uint8_t, 110>, 16> area{};
};

struct EventSettings {
    ChannelBytes quality{};
    ChannelBytes frameRate{};
    ChannelBytes recordEnable{}; // reported by the recorder only
    ChannelBytes type{};         // 0 ALARM, 1 MOTION
    ChannelBytes preRecord{};    // 0 OFF, 1 ON
    ChannelBytes deleteLock{};   // reported by the recorder only
    ChannelBytes sensitivity{};  // 0 VERY HIGH .. 4 VERY LOW
    ChannelBytes sensorType{};   // 0 N.O, 1 N.C
    ChannelBytes input{};        // 0 Disable, 1..16 input number
    ChannelBytes triggerOut{};   // 0 Disable, 1..4 trigger output
    ChannelBytes buzzerOut{};    // 0 OFF, 1 ON
    ChannelBytes duration{};     // 1 30 SEC .. 6 5 MINUTE
};

// One byte of a schedule.
enum class ScheduleCell : uint8_t { None = 0, Record = 1, Event = 2 };

struct ScheduleSettings {
    // Each byte a ScheduleCell, kept as received.
    std::array<std::array<uint8_t, 24>, 7> week{};   // Sunday first, hours 0..23
    std::array<std::array<uint8_t, 24>, 31> month{}; // days 1..31 at 0..30
};

struct HddSettings {
    float totalGb = 0.0f;
    float freeGb = 0.0f;
    int32_t overwrite = 0; // 0 No, 1 Yes
};

struct DdnsSettings {
    std::array<char, 16> userId{};
    std::array<char, 16> password{};
    std::array<char, 64> url{};
};

struct SubUserSettings {
    std::array<std::array<char, 16>, 10> userId{};
    std::array<uint8_t, 10> setup{};
    std::array<uint8_t, 10> search{};
    std::array<uint8_t, 10> ptz{};
    std::array<uint8_t, 10> network{};
    std::array<uint8_t, 10> timeout{}; // 0 OFF, 1..5: 5, 10, 15, 30, 60 minutes
};

struct DvrSettings {
    enum class Reply {
        Stored,    // the body filled the field (a shorter body only its start)
        Cut,       // the body was longer than the field; only the field was filled
        NotStored, // not a setting that the mirror keeps: read and dropped
    };

    SystemSettings system;
    DisplaySettings display;
    CameraSettings camera;
    RecordSettings record;
    MotionAreaSettings motionArea;
    EventSettings event;
    ScheduleSettings schedule;
    HddSettings hdd;
    DdnsSettings ddns;
    SubUserSettings subUser;

    // Copies a setting reply into its field. A shorter body overwrites only the
    // field's first bytes; a longer one fills the field and no more. The version
    // text keeps at most 31 bytes and is followed by a NUL.
    Reply applyReply(CommandCode code, std::span<const uint8_t> body);

    // The field of a setting in its wire form: the body a page sends. Empty for a
    // code whose value the mirror does not hold.
    std::vector<uint8_t> settingBody(CommandCode code) const;

    // The size of the field a code fills, 0 for a code the mirror does not hold.
    static std::size_t fieldSize(CommandCode code);
};
