#include "settings/WorkArea.h"

#include <algorithm>

TFormBounds BoundsInWorkArea(const QRect& normalGeometry, const QRect& primaryWorkArea) {
    return {normalGeometry.left() - primaryWorkArea.left(), normalGeometry.top() - primaryWorkArea.top(),
            normalGeometry.width(), normalGeometry.height()};
}

QRect PlaceInWorkArea(const TFormBounds& stored, const QRect& primaryWorkArea,
                      const QList<QRect>& workAreas) {
    QRect rect(primaryWorkArea.left() + stored.Left, primaryWorkArea.top() + stored.Top, stored.Width,
               stored.Height);
    const QPoint centre(rect.left() + rect.width() / 2, rect.top() + rect.height() / 2);
    const bool onAScreen = std::any_of(workAreas.begin(), workAreas.end(),
                                       [&](const QRect& area) { return area.contains(centre); });
    if (onAScreen || primaryWorkArea.isEmpty()) return rect;
    const int width = std::min(rect.width(), primaryWorkArea.width());
    const int height = std::min(rect.height(), primaryWorkArea.height());
    const int left = std::clamp(rect.left(), primaryWorkArea.left(),
                                primaryWorkArea.left() + primaryWorkArea.width() - width);
    const int top = std::clamp(rect.top(), primaryWorkArea.top(),
                               primaryWorkArea.top() + primaryWorkArea.height() - height);
    return QRect(left, top, width, height);
}
