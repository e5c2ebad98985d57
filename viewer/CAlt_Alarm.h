#pragma once
// The alarm pop-up (dialog 212, "Alarm Event"): see EventPopupDialog. Its timer is
// 921.

#include "viewer/EventPopupDialog.h"

class CAlt_Alarm : public EventPopupDialog {
    Q_OBJECT

public:
    static constexpr int kDialogId = 212;
    static constexpr int kTimerId = 921;

    // `text`: the main window's alarm text at the opening.
    CAlt_Alarm(const QString& text, std::chrono::milliseconds lifetime, QWidget* parent);
};
