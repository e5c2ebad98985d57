// The pages of the remote setup, by their place in the tab order.

#include "viewer/setup/CMyTabCtrl.h"
#include "viewer/setup/SetupPageWidgets.h"

namespace dvr::setup {

SetupPage* CreateSetupPage(int index, SetupContext& context, QWidget* parent)
{
    switch (index) {
    case kSystemPage:
        return new Systeminfo(context, parent);
    case kDisplayPage:
        return new DisplayDlg(context, parent);
    case kCameraPage:
        return new CamPtzDlg(context, parent);
    case kHddPage:
        return new HddDlg(context, parent);
    default:
        return nullptr;
    }
}

} // namespace dvr::setup
