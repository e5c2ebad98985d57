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

} // namespace dvr::text
