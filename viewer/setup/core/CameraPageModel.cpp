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
    m_choices.title = fixedText(settings.camera.cameraId[c]).substr(0, kCameraTitleLimit);
    m_choices.ptz = selectionIn(settings.camera.ptzType[c], kPtzProtocolTexts);
}

void CameraPageModel::store(DvrSettings& settings) const
{
    const auto c = static_cast<std::size_t>(m_camera);
    storeFixedText(settings.camera.cameraId[c], m_choices.title, kCameraTitleLimit);
    storeSelection(settings.camera.ptzType[c], m_choices.ptz);
}

} // namespace dvr::setup
