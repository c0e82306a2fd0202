/*
 * Maps picture indexes to SVG files in the Qt resources and returns them as icons or as square
 * pixmaps. The pixmap functions render through the icon functions. Each function checks its index
 * against the count constant before reading the path tables, which are sized by those constants,
 * so more paths than the count do not compile.
 */
#include "qtplatform/ToolbarIcons.h"

#include <array>

namespace kotobane {

namespace {

// The drawings, by picture index.
constexpr std::array<const char*, ToolbarPictureCount> kPictureFiles = {
    ":/toolbar/0-open.svg", ":/toolbar/1-save.svg",   ":/toolbar/2-about.svg",   ":/toolbar/3-rewrite.svg",
    ":/toolbar/4-tags.svg", ":/toolbar/5-colour.svg", ":/toolbar/6-save-as.svg", ":/toolbar/7-new.svg",
};

}  // namespace

QPixmap DrawToolbarPicture(ToolbarPictureIndex index, int size) {
    const int i = static_cast<int>(index);
    // A size of zero or less also gives an empty pixmap.
    if (i < 0 || i >= ToolbarPictureCount || size <= 0) return QPixmap();
    // A device pixel ratio of 1.0 makes the pixmap exactly size × size pixels, whatever the
    // screen's scale.
    return ToolbarPicture(index).pixmap(QSize(size, size), 1.0);
}

QIcon ToolbarPicture(ToolbarPictureIndex index) {
    const int i = static_cast<int>(index);
    if (i < 0 || i >= ToolbarPictureCount) return QIcon();
    // The resource paths are plain ASCII, so Latin-1 reads them unchanged.
    return QIcon(QString::fromLatin1(kPictureFiles[static_cast<std::size_t>(i)]));
}

QIcon ApplicationIcon() {
    // The program's icon is not indexed, so it needs no check.
    return QIcon(QStringLiteral(":/toolbar/kotobane.svg"));
}

namespace {

// The drawings of the pair-list file commands, by their index.
constexpr std::array<const char*, PairListPictureCount> kPairListFiles = {
    ":/toolbar/pairs-open.svg",
    ":/toolbar/pairs-save.svg",
};

}  // namespace

QPixmap DrawPairListPicture(PairListPictureIndex index, int size) {
    const int i = static_cast<int>(index);
    // The same checks as for the main toolbar, against the pair-list count.
    if (i < 0 || i >= PairListPictureCount || size <= 0) return QPixmap();
    return PairListPicture(index).pixmap(QSize(size, size), 1.0);
}

QIcon PairListPicture(PairListPictureIndex index) {
    const int i = static_cast<int>(index);
    if (i < 0 || i >= PairListPictureCount) return QIcon();
    return QIcon(QString::fromLatin1(kPairListFiles[static_cast<std::size_t>(i)]));
}

}  // namespace kotobane
