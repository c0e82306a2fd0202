#include "qtplatform/ToolbarIcons.h"

#include <array>

namespace {

// The drawings, by picture index.
constexpr std::array<const char*, ToolbarPictureCount> kPictureFiles = {
    ":/toolbar/0-open.svg",  ":/toolbar/1-save.svg",   ":/toolbar/2-about.svg",   ":/toolbar/3-rewrite.svg",
    ":/toolbar/4-tags.svg",  ":/toolbar/5-colour.svg", ":/toolbar/6-save-as.svg", ":/toolbar/7-new.svg",
};

}  // namespace

QPixmap DrawToolbarPicture(int index, int size) {
    if (index < 0 || index >= ToolbarPictureCount || size <= 0) return QPixmap();
    return ToolbarPicture(index).pixmap(QSize(size, size), 1.0);
}

QIcon ToolbarPicture(int index) {
    if (index < 0 || index >= ToolbarPictureCount) return QIcon();
    return QIcon(QString::fromLatin1(kPictureFiles[static_cast<std::size_t>(index)]));
}

QIcon ApplicationIcon() {
    return QIcon(QStringLiteral(":/toolbar/kotobane.svg"));
}

namespace {

// The drawings of the pair-list file commands, by their index.
constexpr std::array<const char*, PairListPictureCount> kPairListFiles = {
    ":/toolbar/pairs-open.svg",
    ":/toolbar/pairs-save.svg",
};

}  // namespace

QPixmap DrawPairListPicture(int index, int size) {
    if (index < 0 || index >= PairListPictureCount || size <= 0) return QPixmap();
    return PairListPicture(index).pixmap(QSize(size, size), 1.0);
}

QIcon PairListPicture(int index) {
    if (index < 0 || index >= PairListPictureCount) return QIcon();
    return QIcon(QString::fromLatin1(kPairListFiles[static_cast<std::size_t>(index)]));
}
