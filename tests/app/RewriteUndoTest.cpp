// The rewrite in the after-editor as a user meets it: Ctrl+Z right after a rewrite brings back the
// exact text from before it and Ctrl+Y the result again; the places the rewrite changed are marked,
// F8 and Shift+F8 (and the right-click menu) move the caret between them, an edit drops them.

#include <QMenu>
#include <QTabWidget>
#include <QTest>
#include <memory>

#include "app/Form1.h"
#include "qtplatform/Editor.h"
#include "qtplatform/ValueListEditor.h"
#include "tests/support/Dialogs.h"
#include "tests/support/QtTestText.h"

using namespace kotobane;

namespace {

using testsupport::Ansi;
using testsupport::MessageBoxAnswerer;
using testsupport::Text;
using Marks = std::vector<EditorMark>;
using Lines = std::vector<std::string>;

// Runs pending events three times, so events posted while earlier ones are handled are also
// delivered before the next check.
void Settle() {
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
}

}  // namespace

// Lets QTest::addColumn and QFETCH carry vectors of marks and of pair lines in the data rows.
Q_DECLARE_METATYPE(Marks)
Q_DECLARE_METATYPE(Lines)

class RewriteUndoTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TForm1> FForm;
    // Valid only between init and cleanup, which create and destroy the form for each case and
    // data row.
    TForm1& Form() { return *FForm; }

    // The answerer stays in place until the function returns and clicks the button with the given
    // text on every box. Exactly one box, the rewrite's question, must appear.
    void Rewrite() {
        auto boxes = MessageBoxAnswerer::Always(Text(u"はい(&Y)"));
        Form().tbRewriteClick();
        Settle();
        QCOMPARE(boxes.Seen().size(), 1);
        // The box took the window's activation with it; the keys go to the window again.
        Form().activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&Form()));
    }
    // Sends the keys to the after-editor and then settles, so shortcuts such as Ctrl+Z have acted
    // before the caller checks.
    void Key(const QKeySequence& key) {
        QTest::keySequence(Form().edAfterRewrite, key);
        Settle();
    }

private slots:
    // A fresh window per case keeps undo history and change marks from carrying over between data
    // rows.
    void init() {
        FForm = std::make_unique<TForm1>();
        FForm->show();
        QVERIFY(QTest::qWaitForWindowExposed(FForm.get()));
        FForm->activateWindow();
    }
    void cleanup() { FForm.reset(); }

    // Each row gives the after-editor's text before the rewrite, the source text and the pair
    // lines. In "nothing replaced" no pair occurs, so the rewrite changes no text, yet it must
    // still be one undo step.
    void undoBringsBackTheTextBeforeTheRewrite_data() {
        QTest::addColumn<std::string>("earlier");  // the after-editor's text before the rewrite
        QTest::addColumn<std::string>("before");
        QTest::addColumn<Lines>("pairs");
        QTest::newRow("an earlier result, edited")
            << Ansi(u"前回の結果\r\n{$title}\r\n") << std::string("a {$t} b") << Lines{"{$t}=one"};
        QTest::newRow("empty before") << std::string() << Ansi(u"表\\{$t}\r\nx") << Lines{"\\=/", "{$t}=T"};
        QTest::newRow("a result with lone line breaks")
            << std::string("x\r\ny") << std::string("a;b;c") << Lines{";=\n", "c=\r"};
        QTest::newRow("nothing replaced") << std::string("old") << std::string("same text") << Lines{"zz=y"};
    }
    // Types one character first so the undo stack already holds a user edit. The first Ctrl+Z must
    // then stop at that edit rather than go further back.
    void undoBringsBackTheTextBeforeTheRewrite() {
        QFETCH(std::string, earlier);
        QFETCH(std::string, before);
        QFETCH(Lines, pairs);
        TForm1& form = Form();
        TEditor& after = *form.edAfterRewrite;
        after.SetText(earlier);
        after.setFocus();
        // The caret goes to the end so the typed "!" lands after the existing text.
        after.SetCaretPosition(after.GetText().size());
        QTest::keyClicks(&after, "!");  // an edit of the user's, undoable before
        const std::string edited = after.GetText();
        form.edBeforeRewrite->SetText(before);
        form.ValueListEditor1->SetStrings(pairs);
        Rewrite();
        const std::string result = after.GetText();
        // The expected result goes through EditorBufferTextOf because the editor keeps every break
        // as CR LF. Lone CR or LF from a pair's replacement text would otherwise differ.
        QCOMPARE(result, EditorBufferTextOf(TForm1::RewriteText(before, pairs)));
        // A fresh rewrite result counts as unmodified, and the redo below must restore that state
        // too.
        QVERIFY(!after.Modified());
        QCOMPARE(after.CaretPosition(), 0u);
        after.setFocus();
        Key(QKeySequence(Qt::CTRL | Qt::Key_Z));
        QCOMPARE(after.GetText(), edited);
        Key(QKeySequence(Qt::CTRL | Qt::Key_Y));
        QCOMPARE(after.GetText(), result);
        QVERIFY(!after.Modified());
        // The first Ctrl+Z undoes the rewrite and the second undoes the typed "!".
        Key(QKeySequence(Qt::CTRL | Qt::Key_Z));
        Key(QKeySequence(Qt::CTRL | Qt::Key_Z));
        QCOMPARE(after.GetText(), earlier);  // and the user's edit before it, one step more
    }

    // Marks are start and end offsets into the result. For "scattered", "a xy b xy\r\nxy." gives
    // 2..4, 7..9 and 11..13, so {$T} is replaced as well. In "taken out", "a-b" becomes "ab" and
    // the deletion leaves the empty mark 1..1. In the line-break row, each LF becomes CR LF,
    // giving 1..3 and 4..6.
    void marksTheChangedPlaces_data() {
        QTest::addColumn<std::string>("before");
        QTest::addColumn<Lines>("pairs");
        QTest::addColumn<Marks>("marks");
        QTest::newRow("scattered") << std::string("a {$t} b {$t}\r\n{$T}.") << Lines{"{$t}=xy"}
                                   << Marks{{2, 4}, {7, 9}, {11, 13}};
        QTest::newRow("taken out") << std::string("a-b") << Lines{"-="} << Marks{{1, 1}};
        QTest::newRow("lone line breaks put in")
            << std::string("a;b;c") << Lines{";=\n"} << Marks{{1, 3}, {4, 6}};
        QTest::newRow("none") << std::string("abc") << Lines{"x=y"} << Marks{};
    }
    // F8 is pressed on the before-editor and must switch to the after page. A mark starting at 0
    // is skipped, since the caret already sits there after a rewrite.
    void marksTheChangedPlaces() {
        QFETCH(std::string, before);
        QFETCH(Lines, pairs);
        QFETCH(Marks, marks);
        TForm1& form = Form();
        TEditor& after = *form.edAfterRewrite;
        form.edBeforeRewrite->SetText(before);
        form.ValueListEditor1->SetStrings(pairs);
        Rewrite();
        QCOMPARE(after.ChangeMarks(), marks);
        QCOMPARE(form.PageControl1->currentWidget(), form.tsAfterRewrite);

        // F8 goes from mark to mark and stops after the last; Shift+F8 goes back.
        form.PageControl1->setCurrentWidget(form.TabSheet1);
        for (const EditorMark& mark : marks) {
            if (mark.Start == 0) continue;
            if (form.PageControl1->currentWidget() == form.TabSheet1) form.edBeforeRewrite->setFocus();
            QTest::keySequence(form.edBeforeRewrite, QKeySequence(Qt::Key_F8));
            Settle();
            QCOMPARE(form.PageControl1->currentWidget(), form.tsAfterRewrite);
            QCOMPARE(after.CaretPosition(), mark.Start);
        }
        // Past the last mark, F8 leaves the caret where it is. With no marks, the caret stays at
        // 0.
        const std::size_t last = after.CaretPosition();
        Key(QKeySequence(Qt::Key_F8));
        QCOMPARE(after.CaretPosition(), last);
        // From the end of the text, each Shift+F8 must land on the marks' starts in reverse order.
        after.SetCaretPosition(after.GetText().size());
        for (auto it = marks.rbegin(); it != marks.rend(); ++it) {
            Key(QKeySequence(Qt::SHIFT | Qt::Key_F8));
            QCOMPARE(after.CaretPosition(), it->Start);
        }

        // An edit drops the marks; the next rewrite finds them again.
        QTest::keyClicks(&after, "z");
        QVERIFY(after.ChangeMarks().empty());
        Rewrite();
        QCOMPARE(after.ChangeMarks(), marks);
        Key(QKeySequence(Qt::CTRL | Qt::Key_Z));
        QVERIFY(after.ChangeMarks().empty());
    }

    // "a b a" with a=x gives "x b x", with marks at 0..1 and 4..5. With the caret at 1, the menu's
    // next-change entry must move it to 4.
    void theMenuOffersTheMovesInTheAfterEditorOnly() {
        TForm1& form = Form();
        form.edBeforeRewrite->SetText("a b a");
        form.ValueListEditor1->SetStrings({"a=x"});
        Rewrite();
        form.edAfterRewrite->SetCaretPosition(1);
        form.ShowEditorMenu(form.edAfterRewrite, QPoint(0, 0));
        QMenu* menu = form.EditorMenu;
        QVERIFY(menu != nullptr);
        QAction* next = nullptr;
        QStringList texts;
        for (QAction* action : menu->actions()) {
            texts << action->text();
            if (action->text() == Text(u"次の変更箇所へ移動(&N)\tF8")) next = action;
        }
        // On failure, all the menu's entry texts are printed, joined by '|'.
        QVERIFY2(next != nullptr, qPrintable(texts.join(u'|')));
        QVERIFY(texts.contains(Text(u"前の変更箇所へ移動(&V)\tShift+F8")));
        QVERIFY(next->isEnabled());
        next->trigger();
        Settle();
        QCOMPARE(form.edAfterRewrite->CaretPosition(), 4u);
        menu->close();
        // The before-editor's menu must offer neither move.
        form.ShowEditorMenu(form.edBeforeRewrite, QPoint(0, 0));
        for (QAction* action : form.EditorMenu->actions())
            QVERIFY(!action->text().contains(Text(u"変更箇所")));
        form.EditorMenu->close();
        QCOMPARE(form.acNextChange->shortcut(), QKeySequence(Qt::Key_F8));
        QCOMPARE(form.acNextChange->toolTip(), Text(u"次の変更箇所へ移動 (F8)"));
        QCOMPARE(form.acPreviousChange->toolTip(), Text(u"前の変更箇所へ移動 (Shift+F8)"));
    }

private:
    // A text as the editor keeps it: every line break CR LF.
    static std::string EditorBufferTextOf(const std::string& text) {
        return EditorBuffer::NormalisedLineBreaks(text);
    }
};

// Creates the application and runs each private slot. The moc include is needed because the
// Q_OBJECT class lives in this .cpp.
QTEST_MAIN(RewriteUndoTest)
#include "RewriteUndoTest.moc"
