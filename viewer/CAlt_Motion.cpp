/*
 * Passes the motion event's caption, ids and text to the shared pop-up.
 */
#include "viewer/CAlt_Motion.h"

CAlt_Motion::CAlt_Motion(const QString& text, std::chrono::milliseconds lifetime, QWidget* parent)
    : EventPopupDialog("Motion Event", kDialogId, kTimerId, text, lifetime, parent)
{
}
