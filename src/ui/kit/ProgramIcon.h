#pragma once
// Ostralyn's own icon, for the desktop entry and the windows: the keywords
// pictogram in white on a rounded tile of the brand gradient.

#include <QIcon>
#include <QImage>

// The icon `pixels` × `pixels` large (at least 1), transparent around the tile.
QImage programIconImage(int pixels);

// The icon at the sizes desktops ask for, for QApplication::setWindowIcon.
QIcon programIcon();
