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

// A two-column list on the cream of the pair grid, in the upper left of the picture.
void PairGrid(QPainter& p) {
    p.setPen(Line(kOutline));
    p.setBrush(QColor(0xFF, 0xFB, 0xF0));
    p.drawRect(QRectF(0.5, 0.5, 11, 11));
    p.fillRect(QRectF(1, 1, 10, 2), QColor(0xC8, 0xC8, 0xC8));
    p.drawLine(QPointF(4.5, 0.5), QPointF(4.5, 11.5));
    p.setPen(Line(QColor(0xA0, 0xA0, 0xA0)));
    for (const qreal y : {3.5, 6.5, 9.5}) p.drawLine(QPointF(1, y), QPointF(11, y));
    p.setPen(Line(QColor(0xD0, 0x10, 0x10)));
    for (const qreal y : {5.0, 8.0}) p.drawLine(QPointF(1.5, y), QPointF(3.5, y));
    p.setPen(Line(QColor(0x40, 0x40, 0x40)));
    for (const qreal y : {5.0, 8.0}) p.drawLine(QPointF(5.5, y), QPointF(9.5, y));
}

void DrawPairList(QPainter& p, int index) {
    PairGrid(p);
    switch (index) {
        case 0: {  // open: a small folder at the lower right
            p.setPen(Line(QColor(0x80, 0x60, 0x10)));
            p.setBrush(QColor(0xF0, 0xC8, 0x50));
            p.drawRect(QRectF(7.5, 9.5, 8, 6));
            p.setBrush(QColor(0xFF, 0xE0, 0x80));
            QPainterPath front;
            front.moveTo(7.5, 15.5);
            front.lineTo(9.5, 11.5);
            front.lineTo(15.5, 11.5);
            front.lineTo(15.5, 15.5);
            front.closeSubpath();
            p.drawPath(front);
            break;
        }
        case 1: {  // save: a small disk at the lower right
            const QColor body(0x30, 0x60, 0xC0);
            p.setPen(Line(kOutline));
            p.setBrush(body);
            p.drawRect(QRectF(8.5, 8.5, 7, 7));
            p.setBrush(Qt::white);
            p.drawRect(QRectF(10.5, 8.5, 3, 3));
            p.setBrush(QColor(0xD8, 0xD8, 0xD8));
            p.drawRect(QRectF(9.5, 12.5, 5, 3));
            break;
        }
        default:
            break;
    }
}

}  // namespace

QPixmap DrawPairListPicture(int index, int size) {
    if (index < 0 || index >= PairListPictureCount || size <= 0) return QPixmap();
    QPixmap picture(size, size);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.scale(size / 16.0, size / 16.0);
    DrawPairList(painter, index);
    return picture;
}

QIcon PairListPicture(int index) {
    QIcon icon;
    for (int size : {16, 24, 32, 48}) icon.addPixmap(DrawPairListPicture(index, size));
    return icon;
}
