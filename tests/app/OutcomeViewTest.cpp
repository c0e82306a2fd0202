// The view of a rewrite's outcome that the worker makes for the window: the result as the after-editor
// takes it, the changed places where it marks them and the entries of the left-over tag list, for results
// with CR LF breaks only and with lone CRs and LFs, in both encodings.

#include <QTest>
#include <optional>
#include <string>
#include <vector>

#include "app/OutcomeView.h"
#include "tests/support/QtTestText.h"

using namespace kotobane;

using testsupport::Ansi;
using testsupport::Text;

namespace {

using Lines = std::vector<std::string>;
using Marks = std::vector<EditorMark>;

struct Entry {
    QString text;
    std::size_t line, column, length;
};
using Entries = std::vector<Entry>;

// The line starts of a CR LF text, counted plainly.
std::vector<std::size_t> StartsOf(const std::string& text) {
    std::vector<std::size_t> starts{0};
    for (std::size_t i = 0; i < text.size(); ++i)
        if (text[i] == '\n') starts.push_back(i + 1);
    return starts;
}

}  // namespace

Q_DECLARE_METATYPE(Lines)
Q_DECLARE_METATYPE(Marks)
Q_DECLARE_METATYPE(Entries)
Q_DECLARE_METATYPE(TextEncoding)

class OutcomeViewTest : public QObject {
    Q_OBJECT

private slots:
    void showsTheOutcomeAsTheWindowDoes_data() {
        QTest::addColumn<std::string>("text");
        QTest::addColumn<Lines>("pairs");
        QTest::addColumn<TextEncoding>("encoding");
        QTest::addColumn<std::string>("shown");  // the result with CR LF breaks
        QTest::addColumn<Marks>("marks");        // in `shown`
        QTest::addColumn<Entries>("entries");
        QTest::newRow("CR LF only") << std::string("{$a}\r\nx {$b}") << Lines{"{$a}=A", "x=yy"}
                                    << TextEncoding::Cp932 << std::string("A\r\nyy {$b}")
                                    << Marks{{0, 1}, {3, 5}} << Entries{{Text(u"2 行目: {$b}"), 2, 3, 4}};
        // The lone CR before "yy" becomes CR LF: the place after it moves by one byte. "表" is two bytes;
        // an open tag selects without the "}" it lacks.
        QTest::newRow("lone breaks") << Ansi(u"{$a} {$c}\r\n表 {$D}\rx\n  ない{$e") << Lines{"{$a}=A", "x=yy"}
                                     << TextEncoding::Cp932 << Ansi(u"A {$c}\r\n表 {$D}\r\nyy\r\n  ない{$e")
                                     << Marks{{0, 1}, {17, 19}}
                                     << Entries{{Text(u"1 行目: {$c}"), 1, 2, 4},
                                                {Text(u"2 行目: {$D}"), 2, 3, 4},
                                                {Text(u"4 行目: {$e}"), 4, 6, 3}};
        QTest::newRow("taken out after a lone LF")
            << std::string("a\nbc {$t}") << Lines{"b="} << TextEncoding::Cp932 << std::string("a\r\nc {$t}")
            << Marks{{3, 3}} << Entries{{Text(u"2 行目: {$t}"), 2, 2, 4}};
        QTest::newRow("UTF-8") << std::string("\xE8\xA1\xA8 {$x}\n{$y}") << Lines{"{$y}=\xE3\x81\x82"}
                               << TextEncoding::Utf8 << std::string("\xE8\xA1\xA8 {$x}\r\n\xE3\x81\x82")
                               << Marks{{10, 13}} << Entries{{Text(u"1 行目: {$x}"), 1, 4, 4}};
        QTest::newRow("nothing left") << std::string("abc") << Lines{"b=B"} << TextEncoding::Cp932
                                      << std::string("aBc") << Marks{{1, 2}} << Entries{};
    }
    void showsTheOutcomeAsTheWindowDoes() {
        QFETCH(std::string, text);
        QFETCH(Lines, pairs);
        QFETCH(TextEncoding, encoding);
        QFETCH(std::string, shown);
        QFETCH(Marks, marks);
        QFETCH(Entries, entries);
        std::optional<RewriteOutcome> outcome = RewriteWithRowNotes(text, pairs, encoding);
        QVERIFY(outcome.has_value());
        const std::string result = outcome->result;
        const OutcomeView view = MakeOutcomeView(*outcome, encoding);
        QVERIFY(outcome->result.empty());
        QCOMPARE(view.text.Bytes, shown);
        QCOMPARE(view.text.HadOnlyCrLf, result == shown);
        QCOMPARE(view.text.Index.LineStarts, StartsOf(shown));
        QCOMPARE(view.marks, marks);
        QCOMPARE(view.marks, ChangeMarksOf(result, outcome->changes));
        QCOMPARE(view.tags.size(), entries.size());
        for (std::size_t i = 0; i < entries.size(); ++i) {
            QCOMPARE(view.tags[i].text, entries[i].text);
            QCOMPARE(view.tags[i].line, entries[i].line);
            QCOMPARE(view.tags[i].column, entries[i].column);
            QCOMPARE(view.tags[i].length, entries[i].length);
        }
    }
};

QTEST_GUILESS_MAIN(OutcomeViewTest)
#include "OutcomeViewTest.moc"
