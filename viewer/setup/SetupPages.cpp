// The pages of the remote setup, by their place in the tab order.

#include "viewer/setup/AlarmDlg.h"
#include "viewer/setup/CMyTabCtrl.h"
#include "viewer/setup/CSubUser.h"
#include "viewer/setup/MotionDlg.h"
#include "viewer/setup/RecordDlg.h"
#include "viewer/setup/SchedulePage.h"
#include "viewer/setup/SetupPageWidgets.h"

namespace dvr::setup {

// Builds the setup page for a tab index: the switch picks the page class, and each page is a new
// object given the same context and parent. Pages therefore share one SetupContext instead of
// holding a copy made here. An index without a case yields null, so a caller has to test the
// result before using it.
SetupPage* CreateSetupPage(int index, SetupContext& context, QWidget* parent)
{
    switch (index) {
    case kSystemPage:
        return new Systeminfo(context, parent);
    case kDisplayPage:
        return new DisplayDlg(context, parent);
    case kCameraPage:
        return new CamPtzDlg(context, parent);
    case kRecordPage:
        return new RecordDlg(context, parent);
    case kMotionAreaPage:
        return new MotionDlg(context, parent);
    case kEventPage:
        return new AlarmDlg(context, parent);
    case kWeeklySchedulePage:
        return new ScheduleDlg(context, parent);
    case kMonthlySchedulePage:
        return new Schedule2(context, parent);
    case kHddPage:
        return new HddDlg(context, parent);
    case kSubUsersPage:
        return new CSubUser(context, parent);
    default:
        return nullptr;
    }
}

} // namespace dvr::setup
