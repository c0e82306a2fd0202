#pragma once

// The position entry's numbers and the desktop: they are the window's normal rectangle relative to the
// top-left corner of the primary screen's work area, and are put back relative to that corner, so a
// window comes back where it was wherever the taskbar stands.

#include <QList>
#include <QRect>
#include <QSize>

#include "settings/ZTIniFile.h"

namespace kotobane {

// The numbers stored for a window's normal rectangle (in screen coordinates).
TFormBounds BoundsInWorkArea(const QRect& normalGeometry, const QRect& primaryWorkArea);

// The screen rectangle of stored numbers, whatever 32-bit numbers they are. A rectangle whose centre
// lies on a screen's work area stays there, shrunk to that work area's size when larger (its width and
// height at least 1); any other (its screen is gone, or the numbers are far off) is shrunk to the
// primary work area and moved to lie wholly within it.
// A width or height equal to the one in `ownSize` is the window's own (designed, or kept because the
// entry has no number for it) and is left as it is while the window's centre is on a screen.
QRect PlaceInWorkArea(const TFormBounds& stored, const QRect& primaryWorkArea, const QList<QRect>& workAreas,
                      const QSize& ownSize = QSize());

// The width a pane of a splitter `total` wide may take when `reserved` pixels must stay for the rest
// (the handle and the other pane's least width): the stored width, kept within 0 and that room.
int PaneWidthWithin(int stored, int total, int reserved);

}  // namespace kotobane
