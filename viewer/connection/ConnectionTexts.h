#pragma once
// Status and message texts of the recorder connection, as the user sees them.

namespace dvr::text {

inline constexpr const char* kConnecting = "Connection.........";
inline constexpr const char* kConnectFail = "Connect Fail.";
inline constexpr const char* kSocketCreateFail = "Socket Create Fail.";
inline constexpr const char* kLoginPass = "Login Pass";
inline constexpr const char* kFailLogin = "Fail Login";
inline constexpr const char* kConnectionFull = "Connection Full.";
inline constexpr const char* kInvalidModel = "ERROR INVALID MODEL!!!";
inline constexpr const char* kOldDvrVersion = "Old DVR Version Please New Version Update !!!";
inline constexpr const char* kConnectSuccess = "Connect Success.";
inline constexpr const char* kDisconnect = "Disconnect.";
// The control connection of the live view ended without Disconnect.
inline constexpr const char* kConnectionLost = "Connection Lost.";
// One channel's stream ended while the control connection stays; the
// channel's number follows.
inline constexpr const char* kStreamLost = "Stream Lost CH";

} // namespace dvr::text
