// Text from outside the program as CP932 bytes: what is kept, and which characters code page 932
// cannot hold.

#include <QTest>

#include "settings/QtText.h"
#include "tests/support/QtTestText.h"
#include "textutil/CodePage.h"

using namespace kotobane;

// Registers std::string as a metatype so QTest::addColumn and QFETCH can carry the expected CP932
// bytes in the data table.
Q_DECLARE_METATYPE(std::string)

namespace {

using testsupport::Ansi;
using testsupport::Text;

}  // namespace

class QtTextTest : public QObject {
    Q_OBJECT
private slots:
    // Each row gives the text from outside, the CP932 bytes that must be kept, and the characters
    // that must be reported lost, each listed once in order of first appearance.
    void outsideText_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<std::string>("kept");
        QTest::addColumn<QStringList>("lost");
        QTest::newRow("ASCII with question marks") << QString("a?b?") << std::string("a?b?") << QStringList();
        QTest::newRow("Japanese of both widths")
            << Text(u"価格ｶﾀｶﾅ、全角？") << Ansi(u"価格ｶﾀｶﾅ、全角？") << QStringList();
        QTest::newRow("an emoji and the euro sign")
            << Text(u"価格😀€ｶﾀｶﾅ") << Ansi(u"価格ｶﾀｶﾅ") << QStringList{Text(u"😀"), Text(u"€")};
        QTest::newRow("each lost character listed once, in order")
            << Text(u"€x€?😀€") << std::string("x?") << QStringList{Text(u"€"), Text(u"😀")};
        QTest::newRow("simplified Chinese and Korean")
            << Text(u"书한글") << std::string() << QStringList{Text(u"书"), Text(u"한"), Text(u"글")};
        // A high surrogate with no low one after it and a variation selector cannot be written in
        // CP932, so each is dropped and reported, while the characters around it are kept.
        const QString surrogate(QChar(0xD800)), selector(QChar(0xFE00));
        QTest::newRow("a lone surrogate") << surrogate + 'a' << std::string("a") << QStringList{surrogate};
        QTest::newRow("a variation selector after a character with one code")
            << 'a' + selector + 'b' << std::string("ab") << QStringList{selector};
        // What the program itself puts out: the second of two codes and bytes that are no character.
        const std::string twice = "\x87\x90\x81\xE0\xFA\x5C\xED\x40";
        // Text decoded from these bytes must encode back to the very same bytes, with nothing
        // reported lost.
        QTest::newRow("the second code of a character held twice")
            << QStringFromCp932(twice) << twice << QStringList();
        const std::string bytes = "\x80\xA0\xFD\x81";
        QTest::newRow("bytes that are no character") << QStringFromCp932(bytes) << bytes << QStringList();
        QTest::newRow("empty") << QString() << std::string() << QStringList();
    }
    void outsideText() {
        QFETCH(QString, text);
        QFETCH(std::string, kept);
        QFETCH(QStringList, lost);
        // The list starts with a stale entry so the comparison proves the call replaces the list
        // instead of appending to it.
        QStringList found{QStringLiteral("stale")};
        QCOMPARE(Cp932FromOutsideText(text, &found), kept);
        QCOMPARE(found, lost);
        // Without the list pointer the call must still give the same bytes.
        QCOMPARE(Cp932FromOutsideText(text), kept);
    }
};

QTEST_MAIN(QtTextTest)
#include "QtTextTest.moc"
