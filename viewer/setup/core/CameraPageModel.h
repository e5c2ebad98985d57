#pragma once
// The Camera page without its window: the shown camera's title and PTZ
// protocol, kept in the mirror, and the group its Update sends. A title is
// the entry's bytes (Latin-1 on screen), shown whole as the recorder reports
// it; only what the user types is held to kCameraTitleLimit (by the edit). A
// title that is not changed goes back with the entry's bytes as reported.

#include "viewer/protocol/DvrSettings.h"
#include "viewer/protocol/Message.h"
#include "viewer/setup/core/PageLists.h"

#include <array>
#include <cstddef>
#include <string>
#include <vector>

namespace dvr::setup {

// The PTZ protocols; a camera's ptzType is the position in this list.
inline constexpr std::array<const char*, 18> kPtzProtocolTexts{
    "DiVis-D",     "PelcoD",  "Pelco",      "PelcoP",    "Techwin",   "Niko",
    "DRX502A_DSC230", "KRE_301_302", "GC_755_NP", "TOA_CC554", "RAS716LS", "LG LPT-100",
    "KD",          "INTER-M", "LILIN MLP2", "Panasonic", "ScanDomII", "Drx520a"};
// The longest title the user can type.
inline constexpr std::size_t kCameraTitleLimit = 10;

struct CameraChoices {
    std::string title; // bytes of the title, as the recorder keeps them
    int ptz = kNoSelection;

    bool operator==(const CameraChoices&) const = default;
};

class CameraPageModel {
public:
    void Open(const DvrSettings& settings, int camera);

    int camera() const { return m_camera; }
    CameraChoices& choices() { return m_choices; }
    const CameraChoices& choices() const { return m_choices; }

    // Stores the title and protocol into the old camera's entries, then shows `camera`.
    void OnSelectCamera(DvrSettings& settings, int camera);
    // Stores the shown camera's entries and returns CFG_CAMERA_ID and CFG_PTZ_TYPE.
    std::vector<Message> OnUpdate(DvrSettings& settings);

private:
    void show(const DvrSettings& settings);
    void store(DvrSettings& settings) const;

    int m_camera = 0;
    CameraChoices m_choices;
};

} // namespace dvr::setup
