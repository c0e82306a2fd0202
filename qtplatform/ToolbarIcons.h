#pragma once

// The toolbar's pictures, SVG drawings on a 16 × 16 grid in the program's resources (qtplatform/toolbar).

#include <QIcon>
#include <QPixmap>

namespace kotobane {

// The main toolbar's pictures by their index in the window's image list (ImageList1). The numbers are
// the window's design: each toolbar button names its picture by this index, so they follow the order
// in which the pictures were put into the list, not the order of the buttons (the first button, New,
// has the last picture). Each drawing's file name begins with its index.
enum class ToolbarPictureIndex : int {
    Open = 0,     // tbOpenFile: a folder (0-open.svg)
    Save = 1,     // tbSaveFile: a disk (1-save.svg)
    About = 2,    // tbAbout: an "i" in a blue disc (2-about.svg)
    Rewrite = 3,  // tbRewrite: a text page, an arrow, a rewritten page (3-rewrite.svg)
    Tags = 4,     // tbSearchRewriteTags: a list of braced tags (4-tags.svg)
    Colour = 5,   // tbGetColor: three overlapping swatches (5-colour.svg)
    SaveAs = 6,   // tbSaveFileAs: a disk with a pencil (6-save-as.svg)
    New = 7,      // tbNewFile: a blank page (7-new.svg)
};
inline constexpr int ToolbarPictureCount = 8;

// A picture drawn at `size` × `size` pixels; an empty pixmap for an index out of range.
QPixmap DrawToolbarPicture(ToolbarPictureIndex index, int size);

// A picture as an icon, sharp at every size; an empty icon for an index out of range.
QIcon ToolbarPicture(ToolbarPictureIndex index);

// The program's own icon (the one the desktop shows for it), sharp at every size.
QIcon ApplicationIcon();

// The pictures of the pair-list file commands on their own toolbar, kept apart from the eight above,
// which the window's image list holds in its designed order; numbered in the order of their buttons.
enum class PairListPictureIndex : int {
    Open = 0,  // tbOpenPairFile: a two-column list with a small folder (pairs-open.svg)
    Save = 1,  // tbSavePairFile: a two-column list with a small disk (pairs-save.svg)
};
inline constexpr int PairListPictureCount = 2;
QPixmap DrawPairListPicture(PairListPictureIndex index, int size);
QIcon PairListPicture(PairListPictureIndex index);

}  // namespace kotobane
