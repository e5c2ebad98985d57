// RV_PYLO_NetViewer: the network viewer. It reads no arguments of its own
// (Qt's own options, such as -platform, are still honoured).

#include "viewer/CRV_PYLO_NetViewerApp.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    CRV_PYLO_NetViewerApp app;
    return app.InitInstance() ? 0 : 1;
}
