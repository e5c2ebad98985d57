#pragma once
// The skin pictures, icons and video-window pictures of both programs,
// embedded as Qt resources (":/skin/viewer/<id>.png", ":/skin/player/<id>.png")
// and looked up by the programs' own resource ids (resources/ResourceIds.h).

#include "resources/SkinLayout.h"

#include <QImage>
#include <QPixmap>
#include <QRect>
#include <QString>

namespace dvr::ui {

// Whose numbering a resource id follows: the viewer and the player number
// their pictures independently.
enum class SkinSet { Viewer, Player };

// The Qt resource path of a picture, for example ":/skin/viewer/1.png".
QString skinPicturePath(SkinSet set, int resourceId);

// The picture with that id, or a null image when the program has none.
QImage skinPicture(SkinSet set, int resourceId);
// The same as a pixmap, for the skinned windows' faces and controls.
QPixmap skinPixmap(SkinSet set, int resourceId);
inline QPixmap viewerPixmap(int resourceId)
{
    return skinPixmap(SkinSet::Viewer, resourceId);
}

// A rectangle of the skin layout as Qt's.
inline QRect toQRect(const skin::Rect& r)
{
    return {r.x, r.y, r.width, r.height};
}

} // namespace dvr::ui
