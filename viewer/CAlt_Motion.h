#pragma once
// The motion pop-up (dialog 211, "Motion Event"): see EventPopupDialog. Its timer is
// 922.

#include "viewer/EventPopupDialog.h"

class CAlt_Motion : public EventPopupDialog {
    Q_OBJECT

public:
    static constexpr int kDialogId = 211;
    static constexpr int kTimerId = 922;

    // `text`: the main window's motion text at the opening.
    CAlt_Motion(const QString& text, std::chrono::milliseconds lifetime, QWidget* parent);
};
