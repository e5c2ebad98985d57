#pragma once
// The viewer's capture dialog: BmpDisplay with the viewer's resource ids.

#include "media/widgets/BmpDisplay.h"

class CCapture : public BmpDisplay {
public:
    explicit CCapture(QWidget* parent = nullptr) : BmpDisplay(kViewerCaptureIds, parent) {}
};
