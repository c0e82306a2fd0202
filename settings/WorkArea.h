#pragma once

// The position entry's numbers and the desktop: they are the window's normal rectangle relative to the
// top-left corner of the primary screen's work area, and are put back relative to that corner, so a
// window comes back where it was wherever the taskbar stands.

#include <QList>
#include <QRect>

#include "settings/ZTIniFile.h"

// The numbers stored for a window's normal rectangle (in screen coordinates).
TFormBounds BoundsInWorkArea(const QRect& normalGeometry, const QRect& primaryWorkArea);

// The screen rectangle of stored numbers. A rectangle whose centre lies in none of the screens' work
// areas (its screen is gone) is moved into the primary work area, and shrunk to it when larger, so that
// it is wholly visible there.
QRect PlaceInWorkArea(const TFormBounds& stored, const QRect& primaryWorkArea, const QList<QRect>& workAreas);
