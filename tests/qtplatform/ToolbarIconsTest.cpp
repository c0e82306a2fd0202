// The toolbar pictures and the program's icon: every picture is there at every size the desktop asks
// for, its lines fall on whole pixels at the sizes the toolbar uses, and no two pictures are alike.

#include <QImage>
#include <QTest>

#include "qtplatform/ToolbarIcons.h"

using namespace kotobane;

namespace {

// How many pixels of the picture are fully opaque, and how many fully transparent.
struct Coverage {
    int opaque = 0;
    int clear = 0;
};

Coverage CoverageOf(const QImage& image) {
    Coverage c;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const int alpha = qAlpha(image.pixel(x, y));
            if (alpha == 255) ++c.opaque;
            if (alpha == 0) ++c.clear;
        }
    }
    return c;
}

}  // namespace

class ToolbarIconsTest : public QObject {
    Q_OBJECT

private slots:
    void everyPictureAtEverySize_data() {
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("size");
        for (int index = 0; index < ToolbarPictureCount; ++index)
            for (int size : {16, 24, 32, 48, 256})
                QTest::addRow("picture %d at %d", index, size) << index << size;
    }
    void everyPictureAtEverySize() {
        QFETCH(int, index);
        QFETCH(int, size);
        const QPixmap picture = DrawToolbarPicture(static_cast<ToolbarPictureIndex>(index), size);
        QVERIFY2(!picture.isNull(), "the picture or Qt's SVG icon engine is missing");
        QCOMPARE(picture.size(), QSize(size, size));
        const Coverage c = CoverageOf(picture.toImage());
        const int area = size * size;
        QVERIFY2(c.opaque > area / 10, "the picture is (almost) empty");
        QVERIFY2(c.clear > 0, "the picture has no transparent background");
    }

    // A one-unit outline on a half unit fills whole pixels: the page of "new" has its left edge in
    // pixel column 2 at 16 pixels and in columns 4 and 5 at 32, fully opaque and dark.
    void linesFallOnWholePixels() {
        const QImage at16 = DrawToolbarPicture(ToolbarPictureIndex::New, 16).toImage();
        QCOMPARE(qAlpha(at16.pixel(2, 8)), 255);
        QVERIFY(qGray(at16.pixel(2, 8)) < 0x40);
        QCOMPARE(qAlpha(at16.pixel(1, 8)), 0);
        QCOMPARE(at16.pixel(5, 8), qRgb(0xFF, 0xFF, 0xFF));
        const QImage at32 = DrawToolbarPicture(ToolbarPictureIndex::New, 32).toImage();
        for (int x : {4, 5}) {
            QCOMPARE(qAlpha(at32.pixel(x, 16)), 255);
            QVERIFY(qGray(at32.pixel(x, 16)) < 0x40);
        }
        QCOMPARE(qAlpha(at32.pixel(3, 16)), 0);
    }

    void noTwoPicturesAlike() {
        QList<QImage> seen;
        for (int index = 0; index < ToolbarPictureCount; ++index) {
            const QImage image = DrawToolbarPicture(static_cast<ToolbarPictureIndex>(index), 16).toImage();
            for (const QImage& other : seen) QVERIFY(image != other);
            seen << image;
        }
    }

    void indexesOutOfRangeGiveNothing() {
        for (int index : {-1, ToolbarPictureCount}) {
            QVERIFY(ToolbarPicture(static_cast<ToolbarPictureIndex>(index)).isNull());
            QVERIFY(DrawToolbarPicture(static_cast<ToolbarPictureIndex>(index), 16).isNull());
        }
        QVERIFY(DrawToolbarPicture(ToolbarPictureIndex::Open, 0).isNull());
    }

    void theProgramsIcon() {
        for (int size : {16, 32, 64, 256}) {
            const QPixmap icon = ApplicationIcon().pixmap(QSize(size, size), 1.0);
            QCOMPARE(icon.size(), QSize(size, size));
            const Coverage c = CoverageOf(icon.toImage());
            QVERIFY(c.opaque > size * size / 4);
            QVERIFY(c.clear > 0);
        }
    }
};

QTEST_MAIN(ToolbarIconsTest)
#include "ToolbarIconsTest.moc"
