// SETTING and LS of the player's main window: the local settings dialog and
// the H.264 to AVI conversion dialog.

#include "player/CRV_Pylo_FilePlayerDlg.h"

#include "media/widgets/CChildWindow.h"
#include "platform/ui/CSkinButton.h"
#include "player/CMP4TOAVI.h"
#include "player/LocalSetting.h"
#include "player/core/CaptionText.h"
#include "player/core/PlayerWindowIds.h"

#include <algorithm>
#include <vector>

namespace {

namespace control = dvr::player::control;

} // namespace

void CRV_Pylo_FilePlayerDlg::CreateSettingDialogs()
{
    // With the window's picker given (tests), the dialogs ask it too.
    const auto picker = [this](PickKind kind) {
        return [this, kind](const QString& start) { return m_options.pickPath(kind, start); };
    };
    LocalSetting::Hooks settingHooks;
    if (m_options.pickPath) {
        settingHooks.pickPath = [this, picker](bool folder, const QString& start) {
            return picker(folder ? PickKind::Folder : PickKind::File)(start);
        };
    }
    settingHooks.fontColorChanged = [this](int colorIndex) { m_engine->SetFontColor(colorIndex); };
    m_settingDialog =
        new LocalSetting(this, m_settings, dvr::settingsFilePath(), std::move(settingHooks));

    CMP4TOAVI::Hooks aviHooks;
    if (m_options.pickPath)
        aviHooks.pickSource = [picker] { return picker(PickKind::File)({}); };
    if (m_options.isFixedDisk)
        aviHooks.isFixedDisk = m_options.isFixedDisk;
    m_aviDialog = new CMP4TOAVI(this, std::move(aviHooks));

    connect(Button(control::kSetting), &CSkinButton::clicked, this,
            &CRV_Pylo_FilePlayerDlg::OnSetting);
    connect(Button(control::kConvertAvi), &CSkinButton::clicked, this,
            &CRV_Pylo_FilePlayerDlg::OnConvertAvi);
}

void CRV_Pylo_FilePlayerDlg::OnSetting()
{
    if (m_shutDown)
        return;
    m_settingDialog->DoModal();
    // Opening the dialog reads the file again; OK changes the values: the
    // captions follow either way.
    m_engine->SetOsdMode(dvr::player::OsdModeFromText(m_settings.osdMode));
    m_engine->SetFontColor(m_settings.fontColor);
}

void CRV_Pylo_FilePlayerDlg::OnConvertAvi()
{
    if (m_shutDown || m_opener->ScanRunning())
        return;
    OnStop();
    // The recording opened with FILE, whose rate the dialog proposes until
    // a source is chosen.
    const std::filesystem::path opened =
        m_singleFile && m_engine->HasMedia(1) ? m_filePath : std::filesystem::path();
    // Every channel lets go of its file (the hold handshake waits for each
    // decode thread), and channel 1's sound goes with its recording.
    const std::vector<int> busy = m_engine->CloseAllChannels();
    m_playerAudio->SetAudioFile(std::nullopt);
    for (int ch = 1; ch <= dvr::player::CHANNEL_COUNT; ++ch) {
        if (std::find(busy.begin(), busy.end(), ch) != busy.end())
            continue;
        CChildWindow* window = ChannelWindow(ch);
        window->ShowNoSignal();
        window->Present(ChildOsd{});
    }
    m_aviDialog->ProposeRateOf(opened);
    m_aviDialog->DoModal();
    m_timers.SetTimer(dvr::player::kStopTimerId, dvr::player::kStopTimerPeriod);
}
