// The main window's CAPTURE button and its capture dialog.

#include "viewer/CRV_PYLO_NetViewerDlg.h"

#include "media/widgets/CCapture.h"
#include "media/widgets/CaptureGrab.h"
#include "platform/ui/CSkinButton.h"
#include "viewer/core/MainWindowControls.h"

void CRV_PYLO_NetViewerDlg::CreateCaptureDialog()
{
    m_capture = new CCapture(this);
    connect(Button(dvr::control::kCapture), &CSkinButton::clicked, this,
            &CRV_PYLO_NetViewerDlg::OnCapture);
}

void CRV_PYLO_NetViewerDlg::OnCapture()
{
    // The remote search window owns the recorder meanwhile.
    if (m_connection && m_connection->state().searching())
        return;
    dvr::RunCapture(this, *m_capture);
}
