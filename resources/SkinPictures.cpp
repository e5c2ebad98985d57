/*
 * Builds the embedded path from a picture set and an id, loads the image from it, and converts
 * that image when a pixmap is wanted.
 */
#include "resources/SkinPictures.h"

namespace dvr::ui {

QString skinPicturePath(SkinSet set, int resourceId)
{
    const char* folder = set == SkinSet::Viewer ? "viewer" : "player";
    return QStringLiteral(":/skin/%1/%2.png").arg(QLatin1String(folder)).arg(resourceId);
}

QImage skinPicture(SkinSet set, int resourceId)
{
    return QImage(skinPicturePath(set, resourceId));
}

QPixmap skinPixmap(SkinSet set, int resourceId)
{
    return QPixmap::fromImage(skinPicture(set, resourceId));
}

} // namespace dvr::ui
