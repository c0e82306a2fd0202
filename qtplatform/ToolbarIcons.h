#pragma once

// The toolbar's pictures, SVG drawings on a 16 × 16 grid in the program's resources (qtplatform/toolbar):
// 0 open, 1 save, 2 about, 3 rewrite, 4 tag listing, 5 colour, 6 save as, 7 new.

#include <QIcon>
#include <QPixmap>

inline constexpr int ToolbarPictureCount = 8;

// Picture `index` drawn at `size` × `size` pixels; an empty pixmap for an index out of range.
QPixmap DrawToolbarPicture(int index, int size);

// Picture `index` as an icon, sharp at every size; an empty icon for an index out of range.
QIcon ToolbarPicture(int index);

// The program's own icon (the one the desktop shows for it), sharp at every size.
QIcon ApplicationIcon();

// The pictures of the pair-list file commands, kept apart from the eight above: 0 open a pair list
// (a two-column list with a folder), 1 save the pair list (a two-column list with a disk).
inline constexpr int PairListPictureCount = 2;
QPixmap DrawPairListPicture(int index, int size);
QIcon PairListPicture(int index);
