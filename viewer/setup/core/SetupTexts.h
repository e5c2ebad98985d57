#pragma once
// The remote setup's own texts.

namespace dvr::setup {

inline constexpr const char* kRemoteSettingCaption = "REMOTE SETTING";
inline constexpr const char* kNetworkResponseTimeOut = "Network Response Time out.";
inline constexpr const char* kResponseWaiting = "Response Network Config Waiting......";

} // namespace dvr::setup
