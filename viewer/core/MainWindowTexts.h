#pragma once
// Message texts of the viewer's main window.

namespace dvr::text {

// A remote setup, remote search, PTZ or preset action without the user's right.
inline constexpr const char* kUserNotAuthorized = "User is not authorized.";
// Remote search (and a layout change) while the live view is being recorded.
inline constexpr const char* kNotChangeChannelWhenRecording = "Not Change Channel When Recording.";

} // namespace dvr::text
