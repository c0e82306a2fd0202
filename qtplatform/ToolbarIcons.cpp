#include "qtplatform/ToolbarIcons.h"

#include <QPainter>
#include <QPainterPath>

namespace {

// Every picture is drawn on a grid of 16 × 16 units; lines of one unit sit on half units so that they
// fall on whole pixels at 16 and 32 pixels.
const QColor kOutline(0x30, 0x30, 0x30);

QPen Line(const QColor& colour, qreal width = 1.0) {
    QPen pen(colour, width);
    pen.setJoinStyle(Qt::MiterJoin);
    pen.setCapStyle(Qt::SquareCap);
    return pen;
}

void Page(QPainter& p, qreal left, qreal top, qreal width, qreal height, const QColor& fill) {
    const qreal fold = 3;
    QPainterPath path;
    path.moveTo(left + 0.5, top + 0.5);
    path.lineTo(left + width - fold - 0.5, top + 0.5);
    path.lineTo(left + width - 0.5, top + fold + 0.5);
    path.lineTo(left + width - 0.5, top + height - 0.5);
    path.lineTo(left + 0.5, top + height - 0.5);
    path.closeSubpath();
    p.setPen(Line(kOutline));
    p.setBrush(fill);
    p.drawPath(path);
    p.drawLine(QPointF(left + width - fold - 0.5, top + 0.5),
               QPointF(left + width - fold - 0.5, top + fold + 0.5));
    p.drawLine(QPointF(left + width - fold - 0.5, top + fold + 0.5),
               QPointF(left + width - 0.5, top + fold + 0.5));
}

void Floppy(QPainter& p, const QColor& body) {
    p.setPen(Line(kOutline));
    p.setBrush(body);
    QPainterPath path;
    path.moveTo(1.5, 1.5);
    path.lineTo(12.5, 1.5);
    path.lineTo(14.5, 3.5);
    path.lineTo(14.5, 14.5);
    path.lineTo(1.5, 14.5);
    path.closeSubpath();
    p.drawPath(path);
    p.setBrush(Qt::white);
    p.drawRect(QRectF(4.5, 1.5, 7, 5));
    p.setBrush(QColor(0xD8, 0xD8, 0xD8));
    p.drawRect(QRectF(3.5, 9.5, 9, 5));
    p.fillRect(QRectF(9, 2, 2, 4), body);
}

void Draw(QPainter& p, int index) {
    switch (index) {
        case 0: {  // open: a folder
            p.setPen(Line(QColor(0x80, 0x60, 0x10)));
            p.setBrush(QColor(0xF0, 0xC8, 0x50));
            QPainterPath back;
            back.moveTo(1.5, 3.5);
            back.lineTo(5.5, 3.5);
            back.lineTo(6.5, 4.5);
            back.lineTo(12.5, 4.5);
            back.lineTo(12.5, 13.5);
            back.lineTo(1.5, 13.5);
            back.closeSubpath();
            p.drawPath(back);
            p.setBrush(QColor(0xFF, 0xE0, 0x80));
            QPainterPath front;
            front.moveTo(1.5, 13.5);
            front.lineTo(4.5, 7.5);
            front.lineTo(15.5, 7.5);
            front.lineTo(12.5, 13.5);
            front.closeSubpath();
            p.drawPath(front);
            break;
        }
        case 1:  // save: a disk
            Floppy(p, QColor(0x30, 0x60, 0xC0));
            break;
        case 2: {  // about: an "i" in a blue disc
            p.setPen(Line(QColor(0x10, 0x30, 0x80)));
            p.setBrush(QColor(0x30, 0x70, 0xD0));
            p.drawEllipse(QRectF(0.5, 0.5, 15, 15));
            p.setPen(Qt::NoPen);
            p.setBrush(Qt::white);
            p.drawRect(QRectF(7, 3, 2, 2));
            p.drawRect(QRectF(7, 6, 2, 7));
            p.drawRect(QRectF(6, 6, 1, 1));
            p.drawRect(QRectF(6, 12, 4, 1));
            break;
        }
        case 3: {  // rewrite: a text page, an arrow, a rewritten page
            Page(p, 0, 1, 8, 10, Qt::white);
            Page(p, 7, 5, 9, 11, QColor(0xFF, 0xF8, 0xC0));
            p.setPen(Line(QColor(0x80, 0x80, 0x80)));
            p.drawLine(QPointF(2.5, 4.5), QPointF(4.5, 4.5));
            p.drawLine(QPointF(2.5, 6.5), QPointF(5.5, 6.5));
            p.setPen(Line(QColor(0xC0, 0x20, 0x20)));
            p.drawLine(QPointF(9.5, 9.5), QPointF(13.5, 9.5));
            p.drawLine(QPointF(9.5, 11.5), QPointF(12.5, 11.5));
            p.drawLine(QPointF(9.5, 13.5), QPointF(13.5, 13.5));
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(0x20, 0x90, 0x30));
            QPainterPath arrow;
            arrow.moveTo(9, 0);
            arrow.lineTo(13, 2.5);
            arrow.lineTo(9, 5);
            arrow.closeSubpath();
            p.drawPath(arrow);
            p.drawRect(QRectF(5, 2, 4, 1));
            break;
        }
        case 4: {  // tag listing: a list of braced tags
            Page(p, 1, 0, 14, 16, Qt::white);
            p.setPen(Line(QColor(0xD0, 0x10, 0x10)));
            for (int row = 0; row < 3; ++row) {
                const qreal y = 4 + row * 4;
                p.drawLine(QPointF(3.5, y - 1.5), QPointF(3.5, y + 1.5));
                p.drawLine(QPointF(3.5, y - 1.5), QPointF(4.5, y - 1.5));
                p.drawLine(QPointF(3.5, y + 1.5), QPointF(4.5, y + 1.5));
                p.drawLine(QPointF(10.5, y - 1.5), QPointF(10.5, y + 1.5));
                p.drawLine(QPointF(9.5, y - 1.5), QPointF(10.5, y - 1.5));
                p.drawLine(QPointF(9.5, y + 1.5), QPointF(10.5, y + 1.5));
            }
            p.setPen(Line(QColor(0x40, 0x40, 0x40)));
            for (int row = 0; row < 3; ++row) {
                const qreal y = 4.5 + row * 4;
                p.drawLine(QPointF(5.5, y - 0.5), QPointF(8.5, y - 0.5));
            }
            break;
        }
        case 5: {  // colour: three overlapping swatches
            p.setPen(Line(kOutline));
            p.setBrush(QColor(0xE0, 0x20, 0x20));
            p.drawRect(QRectF(0.5, 0.5, 8, 8));
            p.setBrush(QColor(0x20, 0xB0, 0x30));
            p.drawRect(QRectF(7.5, 3.5, 8, 8));
            p.setBrush(QColor(0x20, 0x50, 0xE0));
            p.drawRect(QRectF(3.5, 7.5, 8, 8));
            break;
        }
        case 6: {  // save as: a disk with a pencil
            Floppy(p, QColor(0x30, 0x60, 0xC0));
            p.setPen(Line(QColor(0x40, 0x20, 0x00)));
            p.setBrush(QColor(0xF0, 0xA0, 0x20));
            QPainterPath pencil;
            pencil.moveTo(8.5, 15.5);
            pencil.lineTo(9.5, 12.5);
            pencil.lineTo(14.5, 7.5);
            pencil.lineTo(16, 9.0);
            pencil.lineTo(11.5, 13.5);
            pencil.closeSubpath();
            p.drawPath(pencil);
            break;
        }
        case 7:  // new: a blank page
            Page(p, 2, 0, 12, 16, Qt::white);
            break;
        default:
            break;
    }
}

}  // namespace

QPixmap DrawToolbarPicture(int index, int size) {
    if (index < 0 || index >= ToolbarPictureCount || size <= 0) return QPixmap();
    QPixmap picture(size, size);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.scale(size / 16.0, size / 16.0);
    Draw(painter, index);
    return picture;
}

QIcon ToolbarPicture(int index) {
    QIcon icon;
    for (int size : {16, 24, 32, 48}) icon.addPixmap(DrawToolbarPicture(index, size));
    return icon;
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
