#include "viewer/setup/core/CameraPageModel.h"

#include "viewer/protocol/ClientCommands.h"
#include "viewer/setup/core/FixedText.h"

namespace dvr::setup {

void CameraPageModel::Open(const DvrSettings& settings, int camera)
{
    m_camera = isChannelIndex(camera) ? camera : 0;
    show(settings);
}

void CameraPageModel::OnSelectCamera(DvrSettings& settings, int camera)
{
    if (!isChannelIndex(camera))
        return;
    store(settings);
    m_camera = camera;
    show(settings);
}

std::vector<Message> CameraPageModel::OnUpdate(DvrSettings& settings)
{
    store(settings);
    return {settingCommand(settings, CFG_CAMERA_ID), settingCommand(settings, CFG_PTZ_TYPE)};
}

void CameraPageModel::show(const DvrSettings& settings)
{
    const auto c = static_cast<std::size_t>(m_camera);
    // Whole, however long: the typing limit is the edit's.
    m_choices.title = fixedText(settings.camera.cameraId[c]);
    m_choices.ptz = selectionIn(settings.camera.ptzType[c], kPtzProtocolTexts);
}

void CameraPageModel::store(DvrSettings& settings) const
{
    const auto c = static_cast<std::size_t>(m_camera);
    auto& entry = settings.camera.cameraId[c];
    // A title left as reported keeps the entry's bytes, those after its NUL
    // included; an edited one fills the entry, zero bytes after it.
    if (m_choices.title != fixedText(entry))
        storeFixedText(entry, m_choices.title);
    storeSelection(settings.camera.ptzType[c], m_choices.ptz);
}

} // namespace dvr::setup
