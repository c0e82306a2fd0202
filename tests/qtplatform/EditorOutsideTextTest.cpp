// Text that enters the editor from outside (paste, typing, the input method, a drop) and holds
// characters that code page 932 cannot hold: the user is told which, before anything changes, and
// may cancel.

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QMessageBox>
#include <QMimeData>
#include <QTest>

#include "qtplatform/Editor.h"
#include "qtplatform/MessageBoxes.h"
#include "tests/support/Dialogs.h"
#include "tests/support/QtTestText.h"

using namespace kotobane;

Q_DECLARE_METATYPE(std::string)

namespace {

using testsupport::Ansi;
using testsupport::MessageBoxAnswerer;
using testsupport::Text;

const QString kYes = Text(u"はい(&Y)");
const QString kNo = Text(u"いいえ(&N)");

}  // namespace

class EditorOutsideTextTest : public QObject {
    Q_OBJECT

    // Brings the text into the editor by one way in, with the caret (or the drop) after the first byte;
    // for a drop, whether it was taken.
    static bool Enter(TEditor& editor, const QString& way, const QString& text) {
        if (way == "paste" || way == "Ctrl+V" || way == "Shift+Insert") {
            QApplication::clipboard()->setText(text);
            if (way == "paste") {
                editor.Paste();
            } else if (way == "Ctrl+V") {
                QTest::keySequence(&editor, QKeySequence::Paste);
            } else {
                QTest::keyClick(&editor, Qt::Key_Insert, Qt::ShiftModifier);
            }
        } else if (way == "typed") {
            QKeyEvent key(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, text);
            QApplication::sendEvent(&editor, &key);
        } else if (way == "input method") {
            QInputMethodEvent commit;
            commit.setCommitString(text);
            QApplication::sendEvent(&editor, &commit);
        } else if (way == "drop") {
            QMimeData data;
            data.setText(text);
            const QPoint at = editor.CaretRect(1).center();
            QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(editor.viewport(), &enter);
            QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(editor.viewport(), &drop);
            return drop.isAccepted();
        }
        return true;
    }

private slots:
    void outsideText_data() {
        QTest::addColumn<QString>("way");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<std::string>("result");
        QTest::addColumn<int>("boxes");
        const QString mixed = Text(u"価格😀€ｶﾀｶﾅ");
        for (const char* way : {"paste", "Ctrl+V", "Shift+Insert", "typed", "input method", "drop"}) {
            QTest::addRow("%s, Yes", way)
                << QString(way) << mixed << kYes << "a" + Ansi(u"価格ｶﾀｶﾅ") + "b" << 1;
            QTest::addRow("%s, No", way) << QString(way) << mixed << kNo << std::string("ab") << 1;
            QTest::addRow("%s, all of it fits", way)
                << QString(way) << Text(u"価格ｶﾀｶﾅ") << kNo << "a" + Ansi(u"価格ｶﾀｶﾅ") + "b" << 0;
        }
    }
    void outsideText() {
        QFETCH(QString, way);
        QFETCH(QString, text);
        QFETCH(QString, answer);
        QFETCH(std::string, result);
        QFETCH(int, boxes);
        auto answerer = MessageBoxAnswerer::Always(answer);
        TEditor editor;
        editor.resize(400, 200);
        editor.SetText("ab");
        editor.show();
        QVERIFY(QTest::qWaitForWindowExposed(&editor));
        editor.SetCaretPosition(1);
        const bool taken = Enter(editor, way, text);
        QCOMPARE(editor.GetText(), result);
        QCOMPARE(answerer.Texts().size(), boxes);
        if (boxes == 1) {
            QVERIFY(answerer.Texts()[0].contains(Text(u"😀")));
            QVERIFY(answerer.Texts()[0].contains(Text(u"€")));
        }
        if (result == "ab") {
            // Nothing changed: no undo step and not modified.
            QVERIFY(!editor.CanUndo());
            QVERIFY(!editor.Modified());
        }
        // A cancelled drop is refused, so that the source keeps its text.
        if (way == "drop") QCOMPARE(taken, result != "ab");
    }

    void ownTextFromTheOtherEditorAsksNothing() {
        // Copy and paste between the editors keeps bytes that are no character, the second code of
        // a character held twice and "?" as they are.
        auto answerer = MessageBoxAnswerer::Always(kNo);
        const std::string bytes = "\x80\xA0?\xFA\x5C\xED\x40";
        TEditor from;
        from.SetText(bytes);
        from.SelectAll();
        from.Copy();
        TEditor to;
        to.Paste();
        QCOMPARE(to.GetText(), bytes);
        QVERIFY(answerer.Texts().isEmpty());
    }
};

QTEST_MAIN(EditorOutsideTextTest)
#include "EditorOutsideTextTest.moc"
