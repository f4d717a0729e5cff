#pragma once
// The main image list: the one table from the image numbers the windows use (object kinds are 68
// plus the kind, "Close" is 1, "Properties" is 0 ...) to icons. Action icons come from the freedesktop
// icon theme; the images of database objects, which no theme has, are SVG files of our own in the
// program's resources. An index without an entry gives a null icon, which the windows show as no image.
#include <QIcon>
#include <QPixmap>

namespace MainImages {

// Chooses the icon theme (breeze, else Adwaita, else what the desktop set) and makes the resources
// available. Call once after the application object exists; calling again does nothing.
void Init();

QIcon Icon(int index);
QPixmap Pixmap(int index, int size = 16);
// True when the table has an entry for the index.
bool Has(int index);

// The program's picture (About box, window icon).
QIcon Logo();

} // namespace MainImages
