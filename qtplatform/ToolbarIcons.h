#pragma once

// The toolbar's pictures, drawn by the program: 0 open, 1 save, 2 about, 3 rewrite, 4 tag listing,
// 5 colour, 6 save as, 7 new.

#include <QIcon>
#include <QPixmap>

inline constexpr int ToolbarPictureCount = 8;

// Picture `index` drawn at `size` × `size` pixels; an empty pixmap for an index out of range.
QPixmap DrawToolbarPicture(int index, int size);

// Picture `index` as an icon with sharp drawings for 16, 24, 32 and 48 pixels.
QIcon ToolbarPicture(int index);

// The pictures of the pair-list file commands, kept apart from the eight above: 0 open a pair list
// (a two-column list with a folder), 1 save the pair list (a two-column list with a disk).
inline constexpr int PairListPictureCount = 2;
QPixmap DrawPairListPicture(int index, int size);
QIcon PairListPicture(int index);
