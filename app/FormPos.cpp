#include "app/FormPos.h"

#include <QGuiApplication>
#include <QList>
#include <QScreen>
#include <QWidget>

#include "settings/QtText.h"
#include "settings/WorkArea.h"
#include "textutil/CodePage.h"

namespace kotobane {

namespace {

QRect PrimaryWorkArea() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

QList<QRect> WorkAreas() {
    QList<QRect> areas;
    for (const QScreen* screen : QGuiApplication::screens()) areas.append(screen->availableGeometry());
    return areas;
}

std::string EntryName(const QWidget* form) {
    return Cp932FromQString(form->objectName());
}

}  // namespace

TFormBounds GetNormalBounds(const QWidget* form) {
    // Qt keeps the normal rectangle aside while the window is maximised or full screen; a window that
    // has never been created has none yet, and its geometry is its normal rectangle.
    QRect normal = form->normalGeometry();
    if (!normal.isValid()) normal = form->geometry();
    return BoundsInWorkArea(normal, PrimaryWorkArea());
}

void WriteFormPos(TZTIniFile& store, const QWidget* form) {
    store.WriteFormPos(EntryName(form), GetNormalBounds(form));
}

void ReadFormPos(TZTIniFile& store, QWidget* form, bool keepSize) {
    const QRect workArea = PrimaryWorkArea();
    const TFormBounds current = BoundsInWorkArea(form->geometry(), workArea);
    const TFormBounds bounds = store.ReadFormPos(EntryName(form), current, keepSize);
    // Sizes the entry does not change stay the window's own, even where they are larger than the screen.
    const QRect target = PlaceInWorkArea(bounds, workArea, WorkAreas(), form->size());
    // Leaving a window that stays as it is untouched keeps the window system's own placement.
    if (target != form->geometry()) form->setGeometry(target);
}

}  // namespace kotobane
