// The rewrite's report in the window, as a user sees it after a rewrite: the places each row replaced
// beside it, idle rows greyed, refused trail-byte matches, interacting rows marked with why, and the
// tags left in the result, a click on one selecting it in the after-editor.

#include <QAbstractButton>
#include <QFont>
#include <QHelpEvent>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QTabWidget>
#include <QTest>
#include <QToolTip>
#include <memory>

#include "app/Form1.h"
#include "qtplatform/Editor.h"
#include "qtplatform/MessageBoxes.h"
#include "qtplatform/ValueListEditor.h"
#include "rewrite/RewriteReport.h"
#include "tests/support/QtTestText.h"
#include "textutil/CodePage.h"

using namespace kotobane;

using testsupport::Ansi;
using testsupport::Text;

namespace {

struct Row {
    QString badge;
    bool idle;
    QString tipHas;  // a part of the row's tool tip
};

}  // namespace

Q_DECLARE_METATYPE(Row)

class ReportTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TForm1> FForm;

    // Runs the rewrite as the toolbar does, answering its question with Yes.
    void Rewrite() {
        SetMessageBoxHook([](QMessageBox& box) {
            for (QAbstractButton* button : box.buttons())
                if (box.buttonRole(button) == QMessageBox::YesRole) button->click();
            if (box.isVisible()) box.done(-1);
        });
        FForm->tbRewriteClick();
        SetMessageBoxHook(nullptr);
    }

private slots:
    void init() {
        FForm = std::make_unique<TForm1>();
        FForm->show();
        QVERIFY(QTest::qWaitForWindowExposed(FForm.get()));
    }
    void cleanup() { FForm.reset(); }

    void showsWhatEachRowDid_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("pairs");
        QTest::addColumn<QList<Row>>("rows");
        QTest::newRow("counts, an idle row") << "aaa b" << QStringList{"a=x", "zz=y", "B=c"}
                                             << QList<Row>{{Text(u"3件"), false, Text(u"3 箇所")},
                                                           {Text(u"0件"), true, Text(u"ありません")},
                                                           {Text(u"1件"), false, QString()}};
        // 表 is 95 5C: its trail byte is a backslash.
        QTest::newRow("refused trail bytes")
            << Text(u"表\\") << QStringList{"\\=/"}
            << QList<Row>{{Text(u"1件（除外 1）"), false, Text(u"文字化け")}};
        QTest::newRow("interacting rows")
            << "{$a}" << QStringList{"{$a}=x{$b}", "{$b}=y"}
            << QList<Row>{{Text(u"※1件"), false, Text(u"2 行目は 1 行目が書いた文字列も置き換えます")},
                          {Text(u"※1件"), false, Text(u"1 行目の置換後の文字列")}};
        QTest::newRow("a row without a target shows nothing")
            << "a" << QStringList{"=a", "a=b"}
            << QList<Row>{{QString(), false, QString()}, {Text(u"1件"), false, QString()}};
    }
    void showsWhatEachRowDid() {
        QFETCH(QString, text);
        QFETCH(QStringList, pairs);
        QFETCH(QList<Row>, rows);
        std::vector<std::string> lines;
        for (const QString& pair : pairs) lines.push_back(Cp932FromUnicode(pair.toStdU16String()));
        FForm->ValueListEditor1->SetStrings(lines);
        FForm->edBeforeRewrite->SetText(Cp932FromUnicode(text.toStdU16String()));
        Rewrite();
        TValueListEditor* grid = FForm->ValueListEditor1;
        for (int r = 0; r < rows.size(); ++r) {
            const TValueListEditor::RowNote* note = grid->NoteOf(r);
            QVERIFY(note != nullptr);
            QCOMPARE(note->badge, rows[r].badge);
            QCOMPARE(note->idle, rows[r].idle);
            if (!rows[r].tipHas.isEmpty()) {
                const QString tip = grid->NoteTipOf(r);
                QVERIFY2(tip.contains(rows[r].tipHas), qPrintable(tip));
                // Shown as the row's tool tip, although the cell's text fits.
                const QPoint at = grid->visualRect(grid->model()->index(r, 0)).center();
                QHelpEvent help(QEvent::ToolTip, at, grid->viewport()->mapToGlobal(at));
                QCoreApplication::sendEvent(grid->viewport(), &help);
                QVERIFY2(QToolTip::text().contains(rows[r].tipHas), qPrintable(QToolTip::text()));
            }
            // An idle row is greyed in italics, in both columns; the others keep the grid's look.
            const QModelIndex key = grid->model()->index(r, 0);
            QCOMPARE(key.data(Qt::FontRole).value<QFont>().italic(), rows[r].idle);
            QCOMPARE(key.data(Qt::ForegroundRole).isValid(), rows[r].idle);
            // The cells still hold the pair as it is.
            QCOMPARE(grid->model()->index(r, 1).data(Qt::EditRole).toString().isNull(), false);
        }
        QCOMPARE(grid->model()->columnCount(), 2);
        // A row changed after the rewrite drops its note; the others keep theirs.
        grid->SetValueAt(0, "changed");
        QVERIFY(grid->NoteOf(0) == nullptr);
    }

    // A row that interacts with more rows than its tool tip names: the first ones, then how many more.
    void manyInteractingRowsShowTheFirstOnes() {
        std::vector<std::string> lines = {"a=b"};
        const std::size_t others = kRowInteractionsShown + 5;
        for (std::size_t i = 1; i <= others; ++i) lines.push_back("xa" + std::to_string(i) + "y=v");
        FForm->ValueListEditor1->SetStrings(lines);
        FForm->edBeforeRewrite->SetText("a");
        Rewrite();
        TValueListEditor* grid = FForm->ValueListEditor1;
        const TValueListEditor::RowNote* first = grid->NoteOf(0);
        QVERIFY(first != nullptr);
        QCOMPARE(first->badge, Text(u"※1件"));
        const QString tip = grid->NoteTipOf(0);
        const QString more = Text(u"ほか 5 件の行とも影響し合います。");
        QVERIFY2(tip.endsWith(u'\n' + more), qPrintable(tip));
        // The count, the first rows' explanations by row, and the line on the rest.
        QCOMPARE(tip.count(u'\n'), static_cast<qsizetype>(kRowInteractionsShown + 1));
        QVERIFY(tip.contains(Text(u"1 行目の置換対象「a」は 21 行目の置換対象")));
        QVERIFY(!tip.contains(Text(u" 22 行目")));
        const QPoint at = grid->visualRect(grid->model()->index(0, 0)).center();
        QHelpEvent help(QEvent::ToolTip, at, grid->viewport()->mapToGlobal(at));
        QCoreApplication::sendEvent(grid->viewport(), &help);
        QVERIFY2(QToolTip::text().contains(more), qPrintable(QToolTip::text()));
        // Each of the others interacts with the first row only.
        for (int r = 1; r <= static_cast<int>(others); ++r) {
            const TValueListEditor::RowNote* note = grid->NoteOf(r);
            QVERIFY(note != nullptr);
            QCOMPARE(note->badge, Text(u"※0件"));
            QVERIFY(grid->NoteTipOf(r).contains(Text(u"1 行目の置換対象「a」は %1 行目").arg(r + 1)));
            QVERIFY(!grid->NoteTipOf(r).contains(Text(u"ほか")));
        }
    }

    void listsLeftoverTagsAndGoesToThem() {
        FForm->ValueListEditor1->SetStrings({"{$a}=A", "{$b}=\r"});
        FForm->edBeforeRewrite->SetText(Ansi(u"{$a} {$c}\r\n表 {$D}\rx\n  ない{$e"));
        Rewrite();
        QListWidget* list = FForm->LeftoverTagList;
        QVERIFY(list->isVisible());
        QVERIFY(FForm->lbLeftoverTags->isVisible());
        const QStringList want = {Text(u"1 行目: {$c}"), Text(u"2 行目: {$D}"), Text(u"4 行目: {$e}")};
        QStringList shown;
        for (int i = 0; i < list->count(); ++i) shown << list->item(i)->text();
        QCOMPARE(shown, want);
        const std::string selected[] = {"{$c}", "{$D}", "{$e"};
        for (int i = 0; i < list->count(); ++i) {
            FForm->PageControl1->setCurrentWidget(FForm->TabSheet1);
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                              list->visualItemRect(list->item(i)).center());
            QCOMPARE(FForm->PageControl1->currentWidget(), FForm->tsAfterRewrite);
            QCOMPARE(FForm->edAfterRewrite->SelectedText(), selected[i]);
            QCOMPARE(FForm->edAfterRewrite->CaretPosition(), FForm->edAfterRewrite->SelectionStart());
        }
        // A rewrite that leaves no tag hides the list.
        FForm->edBeforeRewrite->SetText("{$a}");
        Rewrite();
        QVERIFY(!list->isVisible());
        QVERIFY(!FForm->lbLeftoverTags->isVisible());
    }
};

QTEST_MAIN(ReportTest)
#include "WindowReportTest.moc"
