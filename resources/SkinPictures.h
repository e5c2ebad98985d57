#pragma once
// The skin pictures, icons and video-window pictures of both programs,
// embedded as Qt resources (":/skin/viewer/<id>.png", ":/skin/player/<id>.png")
// and looked up by the programs' own resource ids (resources/ResourceIds.h).

#include <QImage>
#include <QString>

namespace dvr::ui {

// Whose numbering a resource id follows: the viewer and the player number
// their pictures independently.
enum class SkinSet { Viewer, Player };

// The Qt resource path of a picture, for example ":/skin/viewer/1.png".
QString skinPicturePath(SkinSet set, int resourceId);

// The picture with that id, or a null image when the program has none.
QImage skinPicture(SkinSet set, int resourceId);

} // namespace dvr::ui
