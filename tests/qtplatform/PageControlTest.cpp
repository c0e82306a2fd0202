// The page control's tabs drawn as flat buttons: text alone, the tab of the page shown pressed in; the
// tabs still choose the pages.

#include <QLabel>
#include <QTabBar>
#include <QTest>

#include "qtplatform/PageControl.h"

using namespace kotobane;

namespace {

// The pixels of the ring just inside a rectangle that differ from a colour.
int RingPixelsOtherThan(const QImage& image, const QRect& rect, QRgb colour) {
    const QRect ring = rect.adjusted(1, 1, -2, -2);
    int other = 0;
    for (int x = ring.left(); x <= ring.right(); ++x)
        for (int y : {ring.top(), ring.bottom()}) other += image.pixel(x, y) != colour;
    for (int y = ring.top() + 1; y < ring.bottom(); ++y)
        for (int x : {ring.left(), ring.right()}) other += image.pixel(x, y) != colour;
    return other;
}

}  // namespace

class PageControlTest : public QObject {
    Q_OBJECT
private slots:
    void flatButtons() {
        TPageControl pages;
        pages.setDocumentMode(true);
        pages.addTab(new QLabel("one"), QStringLiteral("first"));
        pages.addTab(new QLabel("two"), QStringLiteral("second"));
        QVERIFY(pages.Style() == TTabStyle::tsTabs);
        pages.SetStyle(TTabStyle::tsFlatButtons);
        QVERIFY(pages.Style() == TTabStyle::tsFlatButtons);
        pages.resize(300, 200);
        pages.show();
        QVERIFY(QTest::qWaitForWindowExposed(&pages));

        QTabBar* bar = pages.tabBar();
        const QImage image = bar->grab().toImage();
        const qreal ratio = image.devicePixelRatio();
        const auto scaled = [ratio](QRect r) { return QRect((r.topLeft() * ratio), r.size() * ratio); };
        const QRgb background = image.pixel(scaled(bar->tabRect(1)).topLeft());
        // The other page's tab is text alone; the current one is pressed in.
        QCOMPARE(RingPixelsOtherThan(image, scaled(bar->tabRect(1)), background), 0);
        QVERIFY(RingPixelsOtherThan(image, scaled(bar->tabRect(0)), background) > 0);

        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(1).center());
        QCOMPARE(pages.currentIndex(), 1);
        const QImage after = bar->grab().toImage();
        QCOMPARE(RingPixelsOtherThan(after, scaled(bar->tabRect(0)), background), 0);
        QVERIFY(RingPixelsOtherThan(after, scaled(bar->tabRect(1)), background) > 0);
    }
};

QTEST_MAIN(PageControlTest)
#include "PageControlTest.moc"
