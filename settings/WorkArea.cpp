#include "settings/WorkArea.h"

#include <algorithm>
#include <cstdint>

namespace kotobane {

namespace {

// Numbers from the settings file may be anything a 32-bit integer holds, so every sum is taken in 64
// bits and only rectangles that lie within a work area are built.
struct Span {
    std::int64_t left, top, width, height;
};

bool ContainsCentre(const QRect& area, const Span& r) {
    const std::int64_t x = r.left + r.width / 2;
    const std::int64_t y = r.top + r.height / 2;
    return x >= area.left() && x <= area.right() && y >= area.top() && y <= area.bottom();
}

// The size kept within 1 and the area's size, so that the window fits the screen it comes back on; a
// width or height equal to the window's own is left as it is when `own` is given.
Span FitSize(Span r, const QRect& area, const QSize& own = QSize()) {
    if (r.width != own.width() || own.width() < 1)
        r.width = std::clamp<std::int64_t>(r.width, 1, std::max(area.width(), 1));
    if (r.height != own.height() || own.height() < 1)
        r.height = std::clamp<std::int64_t>(r.height, 1, std::max(area.height(), 1));
    return r;
}

// Moved, when needed, to lie wholly within the area (the size fits it).
QRect MoveInto(const Span& r, const QRect& area) {
    const std::int64_t left =
        std::clamp<std::int64_t>(r.left, area.left(), area.left() + area.width() - r.width);
    const std::int64_t top =
        std::clamp<std::int64_t>(r.top, area.top(), area.top() + area.height() - r.height);
    return QRect(static_cast<int>(left), static_cast<int>(top), static_cast<int>(r.width),
                 static_cast<int>(r.height));
}

}  // namespace

TFormBounds BoundsInWorkArea(const QRect& normalGeometry, const QRect& primaryWorkArea) {
    return {normalGeometry.left() - primaryWorkArea.left(), normalGeometry.top() - primaryWorkArea.top(),
            normalGeometry.width(), normalGeometry.height()};
}

QRect PlaceInWorkArea(const TFormBounds& stored, const QRect& primaryWorkArea, const QList<QRect>& workAreas,
                      const QSize& ownSize) {
    Span rect{std::int64_t{primaryWorkArea.left()} + stored.Left,
              std::int64_t{primaryWorkArea.top()} + stored.Top, stored.Width, stored.Height};
    if (primaryWorkArea.isEmpty()) {
        // No screen to measure by: the numbers as they are, as far as a rectangle can hold them.
        rect = FitSize(rect, QRect(0, 0, 1 << 16, 1 << 16));
        return MoveInto(rect, QRect(-(1 << 20), -(1 << 20), 1 << 21, 1 << 21));
    }
    // A window whose centre lies on a screen stays there, at most as large as that screen's work area
    // (partly off the screen when it was so); any other comes back wholly within the primary one.
    const auto on = std::find_if(workAreas.begin(), workAreas.end(),
                                 [&](const QRect& area) { return ContainsCentre(area, rect); });
    if (on != workAreas.end()) {
        rect = FitSize(rect, *on, ownSize);
        if (ContainsCentre(*on, rect))
            return QRect(static_cast<int>(rect.left), static_cast<int>(rect.top),
                         static_cast<int>(rect.width), static_cast<int>(rect.height));
        return MoveInto(FitSize(rect, *on), *on);
    }
    return MoveInto(FitSize(rect, primaryWorkArea), primaryWorkArea);
}

int PaneWidthWithin(int stored, int total, int reserved) {
    const std::int64_t room = std::max<std::int64_t>(std::int64_t{total} - reserved, 0);
    return static_cast<int>(std::clamp<std::int64_t>(stored, 0, room));
}

}  // namespace kotobane
