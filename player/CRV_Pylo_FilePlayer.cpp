#include "player/CRV_Pylo_FilePlayer.h"

#include "player/CRV_Pylo_FilePlayerDlg.h"

#include <QCoreApplication>

CRV_Pylo_FilePlayer::CRV_Pylo_FilePlayer() = default;
CRV_Pylo_FilePlayer::~CRV_Pylo_FilePlayer() = default;

void CRV_Pylo_FilePlayer::SetApplicationNames()
{
    QCoreApplication::setApplicationName(QStringLiteral("RV_Pylo_FilePlayer"));
}

bool CRV_Pylo_FilePlayer::InitInstance()
{
    if (!QCoreApplication::instance())
        return false;
    SetApplicationNames();
    CRV_Pylo_FilePlayerDlg window;
    window.exec();
    // The window's destructor (and done()) stop and join every thread before
    // its channel windows and files go away.
    return true;
}
