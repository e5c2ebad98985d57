// The main window's CAPTURE button and its capture dialog.

#include "player/CRV_Pylo_FilePlayerDlg.h"

#include "media/widgets/BmpDisplay.h"
#include "media/widgets/CaptureGrab.h"
#include "platform/ui/CSkinButton.h"
#include "player/core/PlayerWindowIds.h"

// The window is the dialog's parent and so deletes it. The CAPTURE button must exist by now,
// because Button() returns null for an unknown id.
void CRV_Pylo_FilePlayerDlg::CreateCaptureDialog()
{
    m_capture = new BmpDisplay(this);
    connect(Button(dvr::player::control::kCapture), &CSkinButton::clicked, this,
            &CRV_Pylo_FilePlayerDlg::OnCapture);
}

void CRV_Pylo_FilePlayerDlg::OnCapture()
{
    dvr::RunCapture(this, *m_capture);
}
