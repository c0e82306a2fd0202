// The editors' everyday commands driven as a user drives them: the find bar, go to line and the
// right-click menu.

#include <QApplication>
#include <QClipboard>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTabWidget>
#include <QTest>
#include <QToolBar>
#include <memory>

#include "app/Form1.h"
#include "qtplatform/Editor.h"
#include "qtplatform/MessageBoxes.h"
#include "tests/support/Dialogs.h"
#include "tests/support/QtTestText.h"

using namespace kotobane;

using Positions = QList<QPair<int, int>>;

namespace {

using testsupport::Ansi;
using testsupport::Text;

// Three passes also run events that were posted while earlier events were being handled, such as
// focus changes and showing the find bar.
void Settle() {
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
}

// The menu's action whose text begins with `text`.
QAction* Item(QMenu* menu, std::u16string_view text) {
    // Matching on the start lets the text before the TAB and shortcut match, for example the copy
    // item's "\tCtrl+C"; the result is null when no item matches.
    for (QAction* action : menu->actions())
        if (action->text().startsWith(Text(text))) return action;
    return nullptr;
}

}  // namespace

class EditingTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TForm1> FForm;
    // Valid only between init and cleanup, which create and destroy the form for each test.
    TForm1& Form() { return *FForm; }

private slots:
    void initTestCase() { SetApplicationTitle(Ansi(u"テキスト書換ツール Kotobane")); }
    // Each test gets a fresh form that is shown, exposed and activated, so that key events and
    // focus checks reach it.
    void init() {
        FForm = std::make_unique<TForm1>();
        FForm->show();
        QVERIFY(QTest::qWaitForWindowExposed(FForm.get()));
        FForm->activateWindow();
    }
    void cleanup() { FForm.reset(); }

    void findsAsTheRewriteMatches_data() {
        QTest::addColumn<bool>("after");  // on the after page
        QTest::addColumn<QString>("target");
        QTest::addColumn<Positions>("found");  // selections of successive finds; (-1, -1) none
        QTest::addColumn<QString>("state");    // the bar's word after the last find
        // 13, not 10: the trail byte of ア (83 41) is no "A".
        QTest::newRow("any letter case, never a trail byte, then from the start")
            << false << "a" << Positions{{0, 1}, {4, 5}, {13, 14}, {0, 1}} << Text(u"先頭から");
        // The offsets are CP932 bytes: "abc ABC\r\n" takes 0 to 8, ア takes 9 and 10, b is 11,
        // space 12, A 13, space 14, and ａ takes 15 and 16, hence 15 to 17.
        QTest::newRow("Japanese") << false << Text(u"ａ") << Positions{{15, 17}} << QString();
        // "x" occurs once in "abx", at 2, so the second find wraps round to the same place.
        QTest::newRow("on the after page") << true << "x" << Positions{{2, 3}, {2, 3}} << Text(u"先頭から");
        QTest::newRow("a character CP932 lacks")
            << false << Text(u"é") << Positions{{-1, -1}} << Text(u"見つかりません");
    }
    void findsAsTheRewriteMatches() {
        QFETCH(bool, after);
        QFETCH(QString, target);
        QFETCH(Positions, found);
        QFETCH(QString, state);
        // a b c ␠ A B C CR LF ア(2) b ␠ A ␠ ａ(2)
        Form().edBeforeRewrite->SetText("abc ABC\r\n" + Ansi(u"アb A ａ"));
        Form().edAfterRewrite->SetText("abx");
        // The editor's page is made current so that the editor being searched is the visible one.
        Form().PageControl1->setCurrentWidget(after ? Form().tsAfterRewrite : Form().TabSheet1);
        TEditor* editor = after ? Form().edAfterRewrite : Form().edBeforeRewrite;
        editor->setFocus();
        QTest::keySequence(editor, QKeySequence(Qt::CTRL | Qt::Key_F));
        Settle();
        QVERIFY(Form().FindBar->isVisible());
        QVERIFY(Form().edFindText->hasFocus());
        Form().edFindText->setText(target);
        for (const auto& [start, end] : found) {
            // Each Return finds the next match after the current selection.
            QTest::keyClick(Form().edFindText, Qt::Key_Return);
            if (start < 0) {
                QCOMPARE(editor->HasSelection(), false);
            } else {
                QCOMPARE(static_cast<int>(editor->SelectionStart()), start);
                QCOMPARE(static_cast<int>(editor->SelectionEnd()), end);
            }
        }
        // The label is compared only at its start after trimming, so text that follows the state
        // word does not matter.
        QVERIFY2(Form().lbFindState->text().trimmed().startsWith(state),
                 qPrintable(Form().lbFindState->text()));
        // An empty expected state means the label itself must be empty.
        QCOMPARE(Form().lbFindState->text().isEmpty(), state.isEmpty());
        QTest::keyClick(Form().edFindText, Qt::Key_Escape);
        QVERIFY(!Form().FindBar->isVisible());
        QVERIFY(editor->hasFocus());
    }

    void f3FindsAgainFromTheEditor() {
        Form().edBeforeRewrite->SetText("one two one");
        Form().edBeforeRewrite->setFocus();
        QTest::keySequence(Form().edBeforeRewrite, QKeySequence(Qt::CTRL | Qt::Key_F));
        Form().edFindText->setText("ONE");
        // Focus goes back to the editor so that F3 reaches the editor, not the field.
        Form().edBeforeRewrite->setFocus();
        QTest::keyClick(Form().edBeforeRewrite, Qt::Key_F3);
        // The field holds "ONE", yet the lowercase "one" is found at 0; the next F3 finds it at 8,
        // since "one two " is 8 bytes long.
        QCOMPARE(Form().edBeforeRewrite->SelectedText(), std::string("one"));
        QCOMPARE(Form().edBeforeRewrite->SelectionStart(), std::size_t{0});
        QTest::keyClick(Form().edBeforeRewrite, Qt::Key_F3);
        QCOMPARE(Form().edBeforeRewrite->SelectionStart(), std::size_t{8});
        QCOMPARE(Form().acFind->toolTip(), Text(u"検索 (Ctrl+F)"));
    }

    void goesToLine_data() {
        QTest::addColumn<int>("line");
        QTest::addColumn<int>("caret");
        QTest::newRow("second") << 2 << 4;
        QTest::newRow("last") << 3 << 10;
        QTest::newRow("past the last") << 99 << 10;
        QTest::newRow("zero") << 0 << 0;
    }
    void goesToLine() {
        QFETCH(int, line);
        QFETCH(int, caret);
        Form().edBeforeRewrite->SetText("ab\r\ncdef\r\ng");
        Form().GoToLine(line);
        QCOMPARE(static_cast<int>(Form().edBeforeRewrite->CaretPosition()), caret);
    }

    void ctrlGAsksForTheLine() {
        Form().edBeforeRewrite->SetText("a\r\nb\r\nc\r\n");
        Form().edBeforeRewrite->setFocus();
        int offered = 0, maximum = 0;
        // The answer is set up before Ctrl+G because that key opens the dialog.
        testsupport::AnswerNextDialog<QInputDialog>([&](QInputDialog& dialog) {
            offered = dialog.intValue();
            maximum = dialog.intMaximum();
            dialog.setIntValue(3);
            dialog.accept();
        });
        QTest::keySequence(Form().edBeforeRewrite, QKeySequence(Qt::CTRL | Qt::Key_G));
        Settle();
        QCOMPARE(offered, 1);
        QCOMPARE(maximum, 4);
        QCOMPARE(static_cast<int>(Form().edBeforeRewrite->CaretPosition()), 6);
    }

    void rightClickMenu() {
        TEditor* editor = Form().edBeforeRewrite;
        editor->SetText("hello world");
        // The signal is emitted directly rather than through a mouse click; the menu is read again
        // from the form after each request.
        emit editor->viewport()->customContextMenuRequested(QPoint(10, 10));
        QMenu* menu = Form().EditorMenu;
        QVERIFY(menu != nullptr);
        // With no selection, copy and cut are disabled.
        QVERIFY(!Item(menu, u"コピー")->isEnabled());
        QVERIFY(!Item(menu, u"切り取り")->isEnabled());
        QVERIFY(Item(menu, u"コピー")->text().endsWith(QStringLiteral("\tCtrl+C")));
        Item(menu, u"すべて選択")->trigger();
        QCOMPARE(editor->SelectedText(), std::string("hello world"));
        menu->close();

        editor->SetSelection(0, 5);
        emit editor->viewport()->customContextMenuRequested(QPoint(10, 10));
        menu = Form().EditorMenu;
        QVERIFY(Item(menu, u"切り取り")->isEnabled());
        Item(menu, u"切り取り")->trigger();
        QCOMPARE(editor->GetText(), std::string(" world"));
        // Cut both removes "hello" and puts it on the clipboard, which the paste step relies on.
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("hello"));
        menu->close();

        emit editor->viewport()->customContextMenuRequested(QPoint(10, 10));
        menu = Form().EditorMenu;
        QVERIFY(Item(menu, u"元に戻す")->isEnabled());
        Item(menu, u"元に戻す")->trigger();
        QCOMPARE(editor->GetText(), std::string("hello world"));
        menu->close();

        // The caret is moved to the end, so pasting the clipboard's "hello" appends it to the
        // text.
        editor->SetCaretPosition(editor->GetText().size());
        emit editor->viewport()->customContextMenuRequested(QPoint(10, 10));
        Item(Form().EditorMenu, u"貼り付け")->trigger();
        QCOMPARE(editor->GetText(), std::string("hello worldhello"));
        Form().EditorMenu->close();
    }
};

QTEST_MAIN(EditingTest)
#include "EditingTest.moc"
