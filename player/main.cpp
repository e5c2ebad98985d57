// RV_Pylo_FilePlayer: the file player. It reads no arguments of its own (Qt's
// own options, such as -platform, are still honoured).

#include "player/CRV_Pylo_FilePlayer.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    CRV_Pylo_FilePlayer app;
    return app.InitInstance() ? 0 : 1;
}
