// RV_Pylo_FilePlayer: the file player. It reads no arguments of its own (Qt's
// own options, such as -platform, are still honoured). Without a display it
// says so and ends with exit code 1.

#include "player/CRV_Pylo_FilePlayer.h"

#include "platform/ui/DisplayCheck.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    dvr::ui::StartUpDisplay display(argc, argv);
    if (!display.Available())
        return 1;
    QApplication application(argc, argv);
    display.Started();
    CRV_Pylo_FilePlayer app;
    return app.InitInstance() ? 0 : 1;
}
