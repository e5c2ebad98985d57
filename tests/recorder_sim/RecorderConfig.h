#pragma once
// What the simulated recorder answers and how it misbehaves: accounts, model and
// version, settings, health report, log text, canned replies, and the fault
// scripts of its control connections. Plain values; RecorderSim copies them.

#include "tests/recorder_sim/AudioSettings.h"
#include "tests/recorder_sim/GroupAnswer.h"
#include "tests/recorder_sim/SearchSettings.h"
#include "tests/recorder_sim/SimWire.h"
#include "tests/recorder_sim/StreamSettings.h"

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace dvr::sim {

// One message of the recorder: a code and its body.
struct SimMessage {
    uint32_t code = 0;
    Bytes body;
};

// A user the recorder accepts. The password is kept as text; the recorder
// compares the enciphered block of the login with its own encipherment of it.
struct Account {
    std::string userId;
    std::string password;
    Bytes rights; // body of RSP_USER_RIGHTS for this user (normally 20 bytes)
};

// The 20-byte rights record: setup, search and PTZ flags, the auto-logout code
// (1..5 = 5, 10, 15, 30, 60 minutes) and a hide flag for each channel whose bit
// is set in `hiddenChannels` (bit 0 = channel 1).
Bytes makeUserRights(bool setup, bool search, bool ptz, uint8_t logoutCode = 0,
                     uint16_t hiddenChannels = 0);

// The health report's fields; encoded to the 116-byte body of RSP_HEALTH.
struct HealthStatus {
    std::string version = "1.5.7";
    // The network connections reported; -1 reports the control connections
    // open at the time of the request.
    int32_t networkConnections = -1;
    std::array<uint8_t, 16> cameraStatus{};    // 1 = video loss
    std::array<uint8_t, 16> diskRecording{};   // 0 none, 1 manual, 2 motion, 3 alarm, 4 schedule
    std::array<uint8_t, 16> cameraRecording{}; // 1 = recording
    std::array<uint8_t, 16> motion{};          // 1 = motion now
    std::array<uint8_t, 16> alarmIn{};         // 1 = alarm input active
};
Bytes encodeHealth(const HealthStatus& health, int32_t networkConnections);

// How the recorder answers a login.
enum class LoginAnswer {
    Normal,         // checks user id and password
    Refuse,         // RSP_LOGIN_FAILED whatever was sent
    ConnectionFull, // RSP_CONNECTION_FULL
    Silent,         // no answer at all
    Drop,           // closes the connection when the login arrives
};

// Ways to spoil one message the recorder sends.
enum class FaultKind {
    BadLength,         // header declares the body size + value; the real body follows
    SplitHeader,       // header written in pieces of 1, 7 and 12 bytes, value ms apart
                       // (default 50), then the body
    ZeroLength,        // header declares 0 and the body is not sent
    NegativeLength,    // header declares value (default -1) and the body is not sent
    UnknownCodeBefore, // a message with kUnknownCode and a 10-byte body goes first
    OversizeLength,    // header declares value (default 0x7FFFFFFF), the real body follows
    OversizeBody,      // the body is padded with zeros to value bytes (default 4 MiB)
    BadSync,           // the eight sync bytes are zero
    BadComplement,     // the complement field holds the code itself
    DropBefore,        // the connection is closed instead of sending
    DropMidBody,       // the header and half the body (or half the header when there is
                       // no body), then the connection is closed
    Delay,             // pause value ms, then send normally
};

inline constexpr uint32_t kUnknownCode = 0x7E0000A5;

struct ReplyFault {
    uint32_t code = 0; // the outgoing code it spoils (replies and events alike)
    FaultKind kind = FaultKind::BadLength;
    int64_t value = 0; // meaning depends on the kind; 0 takes the kind's default
    int times = 1;     // how many messages of that code it spoils; 0 = every one
};

// The behaviour of one control connection.
struct ConnectionScript {
    LoginAnswer login = LoginAnswer::Normal;
    bool silent = false;                // records everything, answers nothing
    std::set<uint32_t> ignoredRequests; // requests recorded but not answered
    int dropAfterReceived = 0;          // close after this many received messages; 0 = never
    std::vector<ReplyFault> faults;
};

struct RecorderConfig {
    RecorderConfig(); // fills the settings with plausible defaults

    std::string bindAddress = "127.0.0.1";
    uint16_t basePort = 0; // 0: a free base port is chosen at start
    int channels = 4;      // 4, 8 or 16

    // RSP_DVR_INFO: model word (unset: 4, 8 or 22 from `channels`) and version
    // text; `dvrInfoBody` replaces the whole 36-byte record (older recorders
    // send other lengths, e.g. 32 bytes).
    std::optional<uint32_t> model;
    std::string versionText = "1.5.7";
    std::optional<Bytes> dvrInfoBody;

    std::string cipherKey = "KORMEDAX";
    std::vector<Account> accounts;
    int maxLoggedIn = 0; // logins beyond this many at once get RSP_CONNECTION_FULL; 0 = no limit
    bool requireLogin = true; // requests before a successful login are recorded, not answered

    // Reported in this order in answer to CMD_GET_ALL_SETTINGS, or shuffled
    // (a fresh order at each request, from this seed) when a seed is set.
    std::vector<SimMessage> settings;
    std::optional<uint32_t> shuffleSeed;
    // Answers to the next set groups, in the order the groups arrive (on any
    // connection), each used once; groups beyond them are answered by the
    // rules below. Every group is logged with its answer (answeredGroups).
    std::vector<GroupAnswer> groupAnswers;
    std::set<uint32_t> failingSettings; // a group holding one of these gets RSP_GROUP_FAILED
    bool rejectWrongSetLength = true;   // a set body of another size than the table fails too

    HealthStatus health;
    std::optional<Bytes> healthBody; // replaces the encoded report
    // The answer to CMD_GET_LOG (any bytes; a zero byte is appended). The texts
    // of `logTexts` answer the next requests first, in order, each used once.
    std::string logText = "2024/01/02 03:04:05 SYSTEM START\r\n";
    std::vector<std::string> logTexts;

    // Answers to requests the recorder does not otherwise serve (search, playback
    // and the like): every message of the list is sent in order.
    std::map<uint32_t, std::vector<SimMessage>> cannedReplies;

    // The live streams on base port + 1 .. + channels.
    StreamSettings stream;
    // The live sound on the UDP audio port (base port + 18).
    AudioSettings audio;
    // Day maps, playback and download blocks of the remote search.
    SearchSettings search;

    ConnectionScript defaultScript;
    std::map<int, ConnectionScript> scripts; // by connection number, 1 = first accepted

    size_t maxRequestBody = 1 << 20; // a longer declared request body closes the connection

    uint32_t modelWord() const;
    // The version text without its dots, read as a number (157 for "1.5.7").
    int firmwareNumber() const;
    Bytes dvrInfo() const; // the RSP_DVR_INFO body
    const ConnectionScript& scriptFor(int connection) const;

    const Bytes* setting(uint32_t code) const;
    void setSetting(uint32_t code, Bytes body);               // replaces or appends
    void setCameraTitle(int channel, std::string_view title); // channel 1..16
    std::string cameraTitle(int channel) const;

    // Changes (or adds) an account's password; for "admin" the reported
    // CFG_ADMIN_PASSWORD block follows, enciphered under `cipherKey`.
    void setPassword(std::string_view userId, std::string_view password);

    Account* findAccount(std::string_view userId);
    const Account* findAccount(std::string_view userId) const;
};

} // namespace dvr::sim
