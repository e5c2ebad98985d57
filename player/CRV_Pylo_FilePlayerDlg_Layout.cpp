// The split layouts, the selected channel and the channel boxes of the
// player's main window.

#include "player/CRV_Pylo_FilePlayerDlg.h"

#include "media/widgets/CChildWindow.h"
#include "platform/ui/SkinCheckBox.h"
#include "player/core/PlayerWindowIds.h"

namespace {

namespace control = dvr::player::control;

} // namespace

void CRV_Pylo_FilePlayerDlg::OnSplit(int layout)
{
    ApplyLayoutUpdate(m_layout.ApplyLayout(layout));
}

void CRV_Pylo_FilePlayerDlg::OnChildClicked(int channelIndex)
{
    ApplyLayoutUpdate(m_layout.ChildClicked(channelIndex));
}

void CRV_Pylo_FilePlayerDlg::OnChildDblClicked(int channelIndex)
{
    ApplyLayoutUpdate(m_layout.ChildDoubleClicked(channelIndex));
}

void CRV_Pylo_FilePlayerDlg::OnChannelCheck(int channel)
{
    ApplyLayoutUpdate(m_layout.ChannelBoxClicked(channel));
}

void CRV_Pylo_FilePlayerDlg::ApplyLayoutUpdate(const dvr::player::LayoutUpdate& update)
{
    // Every paint frames the cells of a split and the selected cell in green;
    // the one-channel layout has no frame.
    m_frames = m_layout.Layout() == 1 ? Frames::None : Frames::Click;
    if (update.relayout) {
        // Hidden first, so that no window shows for a moment over another's cell.
        for (int ch = 1; ch <= dvr::player::CHANNEL_COUNT; ++ch)
            if (!m_layout.IsShown(ch))
                ChannelWindow(ch)->hide();
        for (int ch = 1; ch <= dvr::player::CHANNEL_COUNT; ++ch) {
            if (!m_layout.IsShown(ch))
                continue;
            const dvr::player::LayoutRect r = m_layout.WindowRect(ch);
            CChildWindow* window = ChannelWindow(ch);
            window->setGeometry(r.left, r.top, r.width, r.height);
            window->show();
            window->UpdateScreenRect();
        }
    }
    if (m_engine)
        m_engine->SetLayout(m_layout.Layout());
    if (update.syncChannelBoxes)
        SyncChannelChecks();
    if (update.tickBox)
        CheckBox(control::channelBox(update.tickBox))->setChecked(true);
    const dvr::player::LayoutRect& area = dvr::player::VIDEO_AREA;
    // The frames lie up to two pixels outside the cells.
    this->update(QRect(area.left - 2, area.top - 2, area.width + 4, area.height + 4));
}

void CRV_Pylo_FilePlayerDlg::SyncChannelChecks()
{
    const auto shown = m_layout.ChannelBoxes();
    for (int ch = 1; ch <= dvr::player::CHANNEL_COUNT; ++ch)
        CheckBox(control::channelBox(ch))->setChecked(shown[static_cast<size_t>(ch)]);
}
