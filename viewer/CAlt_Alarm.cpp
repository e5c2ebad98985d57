/*
 * Passes the alarm's caption, ids and text to the shared pop-up.
 */
#include "viewer/CAlt_Alarm.h"

CAlt_Alarm::CAlt_Alarm(const QString& text, std::chrono::milliseconds lifetime, QWidget* parent)
    : EventPopupDialog("Alarm Event", kDialogId, kTimerId, text, lifetime, parent)
{
}
