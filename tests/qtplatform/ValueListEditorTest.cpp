// The pair grid driven as a user drives it: typing keys and values into cells, the Insert, down arrow,
// Ctrl+Delete and Escape keys, the key rules and their messages; and its value access.

#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QScrollBar>
#include <QSplitter>
#include <QTest>
#include <QTextDocument>
#include <QToolTip>

#include "qtplatform/MessageBoxes.h"
#include "qtplatform/ValueListEditor.h"
#include "settings/QtText.h"
#include "tests/support/Dialogs.h"
#include "tests/support/QtTestText.h"
#include "textutil/CodePage.h"
#include "textutil/Exception.h"

using namespace kotobane;

using Lines = std::vector<std::string>;
// Declaring both types as metatypes lets them serve as QTest data columns and QFETCH types; the
// tests keep the grid's lines as std::string in code page 932, exactly as Strings() returns them.
Q_DECLARE_METATYPE(Lines)
Q_DECLARE_METATYPE(std::string)

namespace QTest {
// Lists show their lines when a comparison fails.
template <>
inline char* toString(const Lines& lines) {
    // QTest calls this when a comparison of two Lines fails; each line is turned from code page
    // 932 into a QString so Japanese keys print readably, and {"a=1","b=2"} prints as {a=1|b=2}.
    QStringList shown;
    for (const std::string& line : lines) shown << QStringFromCp932(line);
    // The text is copied with qstrdup because QTest takes the returned buffer and frees it with
    // delete[] after printing.
    return qstrdup(('{' + shown.join(QStringLiteral("|")) + '}').toUtf8().constData());
}
}  // namespace QTest

namespace {

using testsupport::Ansi;
using testsupport::MessageBoxAnswerer;
using testsupport::Text;

// Lets queued work (the delegate's commit, the grid's deferred steps) run.
void Settle() {
    // One pass may run a step that posts another; three passes let such short chains finish before
    // a test reads Strings() or Row().
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
}

}  // namespace

// Each slot builds its own grid through MakeGrid and lets it go at the slot's end, so no grid
// state passes from one test to the next; only the application title, set once in initTestCase, is
// shared. Results are read back as lines "key=value" through Strings().
class ValueListEditorTest : public QObject {
    Q_OBJECT

    // A shown grid, wide enough for its columns.
    std::unique_ptr<TValueListEditor> MakeGrid(Lines lines) {
        auto grid = std::make_unique<TValueListEditor>();
        grid->resize(306, 300);
        grid->SetStrings(std::move(lines));
        grid->show();
        // The grid must be the active window so that key clicks and QApplication::focusWidget()
        // reach it and the editors it opens.
        grid->activateWindow();
        // The result is not checked: QVERIFY can only return from a function returning void, and
        // this one returns the grid.
        [[maybe_unused]] bool exposed = QTest::qWaitForWindowExposed(grid.get());
        return grid;
    }

    // Types a text into a cell the way a user does: the cell's editor opens, takes the text, Enter.
    static void TypeInto(TValueListEditor& grid, int row, int column, const QString& text) {
        const QModelIndex at = grid.model()->index(row, column);
        // F2 opens the editor of the current cell only, so the cell is made current first.
        grid.setCurrentIndex(at);
        QTest::keyClick(&grid, Qt::Key_F2);
        // While a cell's editor is open, indexWidget returns it; a null result means F2 opened
        // nothing.
        auto* editor = qobject_cast<QLineEdit*>(grid.indexWidget(at));
        QVERIFY(editor != nullptr);
        editor->setText(text);
        // Return commits the editor's text; Settle then lets the queued commit and any check of
        // the key, with its message box, run before the caller looks at the lines.
        QTest::keyClick(editor, Qt::Key_Return);
        Settle();
    }

    // True while a cell editor of the current cell is open.
    static bool Editing(TValueListEditor& grid) { return grid.indexWidget(grid.currentIndex()) != nullptr; }

    // Keys as the window system sends them: each to the widget that has the keyboard focus.
    static void TypeKeys(const QString& keys) {
        // The focus widget is read afresh for every key: the first key goes to the grid, which
        // opens an editor for the current cell, and the later ones go to that editor. toLatin1
        // keeps this to Latin-1 text, which is all the tests pass.
        for (QChar c : keys) QTest::keyClick(QApplication::focusWidget(), c.toLatin1());
    }

private slots:
    // The title is set once, before any slot shows a grid or a message box.
    void initTestCase() { SetApplicationTitle(Ansi(u"テキスト書換ツール Kotobane")); }

    void showsTitlesAndRows() {
        // A line splits at its first "=": "a=b=c" gives the key "a" and the value "b=c".
        auto grid = MakeGrid({Ansi(u"{$title}=見出し"), "a=b=c"});
        QAbstractItemModel* model = grid->model();
        QCOMPARE(model->headerData(0, Qt::Horizontal).toString(), Text(u"置換対象語"));
        QCOMPARE(model->headerData(1, Qt::Horizontal).toString(), Text(u"置換文字列"));
        QCOMPARE(model->rowCount(), 2);
        QCOMPARE(model->index(0, 0).data().toString(), QString("{$title}"));
        QCOMPARE(model->index(0, 1).data().toString(), Text(u"見出し"));
        QCOMPARE(model->index(1, 0).data().toString(), QString("a"));
        QCOMPARE(model->index(1, 1).data().toString(), QString("b=c"));
        QCOMPARE(grid->palette().color(QPalette::Base), QColor(0xFF, 0xFB, 0xF0));
    }

    void typingKeysAndValues_data() {
        QTest::addColumn<Lines>("before");
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<Lines>("after");
        // The empty list still shows one row; typing only a key or only a value into it makes the
        // first line, with the other side empty.
        QTest::newRow("a key into the empty list's row") << Lines{} << 0 << 0 << "abc" << Lines{"abc="};
        QTest::newRow("a value into the empty list's row") << Lines{} << 0 << 1 << "x" << Lines{"=x"};
        QTest::newRow("a new key keeps the value")
            << Lines{"a=1", "b=2"} << 1 << 0 << "c" << Lines{"a=1", "c=2"};
        QTest::newRow("a value may hold =") << Lines{"a=1"} << 0 << 1 << "x=y" << Lines{"a=x=y"};
        // A key that differs only in case from the row's own key is the same key, so no duplicate
        // message comes and the line takes the new spelling.
        QTest::newRow("the same key in another case") << Lines{"abc=1"} << 0 << 0 << "ABC" << Lines{"ABC=1"};
        QTest::newRow("Japanese") << Lines{"a=1"} << 0 << 1 << Text(u"置換") << Lines{Ansi(u"a=置換")};
    }
    void typingKeysAndValues() {
        QFETCH(Lines, before);
        QFETCH(int, row);
        QFETCH(int, column);
        QFETCH(QString, typed);
        QFETCH(Lines, after);
        // The answerer replies to any box with its default button and records the texts; an empty
        // list at the end means no box came up.
        auto boxes = MessageBoxAnswerer::Always("Default");
        auto grid = MakeGrid(before);
        TypeInto(*grid, row, column, typed);
        QCOMPARE(grid->Strings(), after);
        QVERIFY(boxes.Texts().isEmpty());
    }

    void refusedKeys_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("message");
        QTest::newRow("a key holding =") << "x=y" << Text(u"キーは等号記号（“=”）を含めません。");
        // "Alpha" is refused because "alpha" is already in row 0: keys of different rows are
        // compared without regard to case.
        QTest::newRow("a key of another row") << "Alpha" << Text(u"キー名 \"Alpha\" はすでに存在します");
        QTest::newRow("a Japanese key of another row")
            << Text(u"見出し") << Text(u"キー名 \"見出し\" はすでに存在します");
    }
    void refusedKeys() {
        QFETCH(QString, typed);
        QFETCH(QString, message);
        auto boxes = MessageBoxAnswerer::Always("Default");
        const Lines before{"alpha=1", "beta=2", Ansi(u"見出し=3")};
        auto grid = MakeGrid(before);
        // Row 1 holds "beta", so each text here either clashes with another row's key or breaks
        // the "=" rule.
        TypeInto(*grid, 1, 0, typed);
        QCOMPARE(boxes.Texts(), QStringList{message});
        // A refused key writes nothing; all three lines are as before.
        QCOMPARE(grid->Strings(), before);
        // The refused text is back in the cell's editor, for the user to mend.
        auto* editor = qobject_cast<QLineEdit*>(grid->indexWidget(grid->model()->index(1, 0)));
        QVERIFY(editor != nullptr);
        QCOMPARE(editor->text(), typed);
    }

    void keysOnlyHoldCharactersNotTrailBytes() {
        // ア is 83 41 and ソ is 83 5C: their trail bytes are no "=", and "=" is no trail byte.
        auto boxes = MessageBoxAnswerer::Always("Default");
        auto grid = MakeGrid({});
        // The key is accepted whole and no box comes up, so the check for "=" works on characters
        // rather than on the bytes of the line.
        TypeInto(*grid, 0, 0, Text(u"アソ"));
        QCOMPARE(grid->Strings(), Lines{Ansi(u"アソ=")});
        QVERIFY(boxes.Texts().isEmpty());
    }

    void bytesWithoutACharacterSurviveAnEdit() {
        auto boxes = MessageBoxAnswerer::Always("Default");
        // Only the value is edited; the key's bytes, which the test name says make no character,
        // must come back exactly as given.
        const std::string key = "\x80\xA0k";
        auto grid = MakeGrid({key + "=old"});
        TypeInto(*grid, 0, 1, "new");
        QCOMPARE(grid->Strings(), Lines{key + "=new"});
    }

    void insertAddsAnEmptyRowAboveARowWithAKey() {
        auto grid = MakeGrid({"a=1", "b=2"});
        grid->setCurrentIndex(grid->model()->index(1, 0));
        QTest::keyClick(grid.get(), Qt::Key_Insert);
        // Insert puts an empty row above row 1 and makes it current; an empty row reads back as
        // "=".
        QCOMPARE(grid->Strings(), (Lines{"a=1", "=", "b=2"}));
        QCOMPARE(grid->Row(), 1);
        // Typing a key into the inserted row fills it in place, between "a=1" and "b=2".
        TypeInto(*grid, 1, 0, "new");
        QCOMPARE(grid->Strings(), (Lines{"a=1", "new=", "b=2"}));
    }

    void insertOnARowWithoutAKeyDoesNothing() {
        auto grid = MakeGrid({"=1"});
        // The grid opens on row 0, whose key is empty, so Insert adds nothing; the empty list's
        // one row has no key either.
        QTest::keyClick(grid.get(), Qt::Key_Insert);
        QCOMPARE(grid->Strings(), Lines{"=1"});
        auto empty = MakeGrid({});
        QTest::keyClick(empty.get(), Qt::Key_Insert);
        QVERIFY(empty->Strings().empty());
    }

    void downArrowOnTheLastRowAddsOneBelow() {
        auto grid = MakeGrid({"a=1", "b=2"});
        grid->setCurrentIndex(grid->model()->index(1, 1));
        // The down arrow on the last row appends an empty row and moves to it, here row 2.
        QTest::keyClick(grid.get(), Qt::Key_Down);
        QCOMPARE(grid->Strings(), (Lines{"a=1", "b=2", "="}));
        QCOMPARE(grid->Row(), 2);
        TypeInto(*grid, 2, 0, "c");
        QCOMPARE(grid->Strings(), (Lines{"a=1", "b=2", "c="}));

        grid->setCurrentIndex(grid->model()->index(0, 0));
        // On any row but the last, the down arrow only moves: the row count stays at three.
        QTest::keyClick(grid.get(), Qt::Key_Down);
        QCOMPARE(grid->Row(), 1);
        QCOMPARE(grid->Strings().size(), 3u);
    }

    void anAddedRowLeftEmptyGoesAgain() {
        auto grid = MakeGrid({"a=1", "b=2"});
        grid->setCurrentIndex(grid->model()->index(1, 0));
        QTest::keyClick(grid.get(), Qt::Key_Down);
        QCOMPARE(grid->Strings().size(), 3u);
        // Leaving the appended row before anything is typed into it removes it again; Settle gives
        // the removal time to run, and the current row is back on row 1.
        QTest::keyClick(grid.get(), Qt::Key_Up);
        Settle();
        QCOMPARE(grid->Strings(), (Lines{"a=1", "b=2"}));
        QCOMPARE(grid->Row(), 1);
    }

    void ctrlDeleteDeletesTheCurrentRow() {
        auto grid = MakeGrid({"a=1", "b=2", "c=3"});
        grid->setCurrentIndex(grid->model()->index(1, 1));
        QTest::keyClick(grid.get(), Qt::Key_Delete, Qt::ControlModifier);
        QCOMPARE(grid->Strings(), (Lines{"a=1", "c=3"}));
        QTest::keyClick(grid.get(), Qt::Key_Delete);  // without Ctrl nothing is deleted
        QCOMPARE(grid->Strings(), (Lines{"a=1", "c=3"}));
    }

    void escapeUndoesTheEditOfTheCurrentRow() {
        auto boxes = MessageBoxAnswerer::Always("Default");
        auto grid = MakeGrid({"a=1", "b=2"});
        TypeInto(*grid, 1, 0, "key");
        // Two edits of the same row, key then value, are undone together: Escape brings back the
        // line "b=2" as it was before either.
        TypeInto(*grid, 1, 1, "value");
        QCOMPARE(grid->Strings(), (Lines{"a=1", "key=value"}));
        QTest::keyClick(grid.get(), Qt::Key_Escape);
        QCOMPARE(grid->Strings(), (Lines{"a=1", "b=2"}));
    }

    void escapeInTheCellEditorDropsTheTypingAndTheRowEdit() {
        auto grid = MakeGrid({"a=1", "b=2"});
        TypeInto(*grid, 1, 1, "changed");
        const QModelIndex at = grid->model()->index(1, 0);
        grid->setCurrentIndex(at);
        QTest::keyClick(grid.get(), Qt::Key_F2);
        auto* editor = qobject_cast<QLineEdit*>(grid->indexWidget(at));
        QVERIFY(editor != nullptr);
        editor->setText("typed");
        // Escape inside the editor throws away the uncommitted "typed" and also the committed
        // "changed" of the same row.
        QTest::keyClick(editor, Qt::Key_Escape);
        Settle();
        QCOMPARE(grid->Strings(), (Lines{"a=1", "b=2"}));
    }

    void escapeOnAnAddedRowRemovesIt() {
        auto grid = MakeGrid({"a=1"});
        QTest::keyClick(grid.get(), Qt::Key_Down);
        // The row appended by the down arrow gets a key, and Escape then removes the whole row
        // rather than just clearing it.
        TypeInto(*grid, 1, 0, "b");
        QCOMPARE(grid->Strings(), (Lines{"a=1", "b="}));
        QTest::keyClick(grid.get(), Qt::Key_Escape);
        QCOMPARE(grid->Strings(), Lines{"a=1"});
    }

    void escapeAfterLeavingTheRowUndoesNothing() {
        auto grid = MakeGrid({"a=1", "b=2"});
        TypeInto(*grid, 0, 1, "x");
        // Moving to row 1 makes the edit of row 0 final; Escape now has no edit of the current row
        // to undo.
        grid->setCurrentIndex(grid->model()->index(1, 1));
        QTest::keyClick(grid.get(), Qt::Key_Escape);
        QCOMPARE(grid->Strings(), (Lines{"a=x", "b=2"}));
    }

    void valueAccess_data() {
        QTest::addColumn<Lines>("before");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::addColumn<Lines>("after");
        // SetValue finds a key without regard to case and overwrites both key and value; a key not
        // found is appended at the end.
        QTest::newRow("a new key is appended") << Lines{"a=1"} << "b"
                                               << "2" << Lines{"a=1", "b=2"};
        QTest::newRow("a key in another case takes the new case")
            << Lines{"{$title}=Hello", "x=y"} << "{$TITLE}"
            << " " << Lines{"{$TITLE}= ", "x=y"};
        // An empty key is a valid key here: into an empty list it makes the line "=#FF0000".
        QTest::newRow("an empty key into an empty list") << Lines{} << ""
                                                         << "#FF0000" << Lines{"=#FF0000"};
        // An empty value deletes the row of the key, found here as "A" against "a".
        QTest::newRow("an empty value removes the row") << Lines{"a=1", "b=2"} << "A"
                                                        << "" << Lines{"b=2"};
        QTest::newRow("an empty value of a missing key changes nothing") << Lines{"a=1"} << "b"
                                                                         << "" << Lines{"a=1"};
    }
    void valueAccess() {
        QFETCH(Lines, before);
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(Lines, after);
        auto grid = MakeGrid(before);
        grid->SetValue(Cp932FromQString(key), Cp932FromQString(value));
        QCOMPARE(grid->Strings(), after);
        // The view keeps at least one row: removing "a" from two lines leaves a count of 1, and an
        // empty list still shows its one empty row.
        QCOMPARE(grid->model()->rowCount(), std::max<int>(1, static_cast<int>(after.size())));
    }

    void valueAccessRefusesAKeyHoldingEquals() {
        auto grid = MakeGrid({"a=1"});
        // A key holding "=" makes SetValue throw Exception, and the list is left as it was.
        QVERIFY_THROWS_EXCEPTION(Exception, grid->SetValue("x=y", "1"));
        QCOMPARE(grid->Strings(), Lines{"a=1"});
    }

    void currentKey() {
        auto grid = MakeGrid({"a=1", "=2"});
        // Without a current cell set by the test, CurrentKey reads row 0's key.
        QCOMPARE(grid->CurrentKey(), std::string("a"));
        grid->setCurrentIndex(grid->model()->index(1, 1));
        // A row with an empty key and the empty list's placeholder row both give an empty key.
        QCOMPARE(grid->CurrentKey(), std::string());
        auto empty = MakeGrid({});
        QCOMPARE(empty->CurrentKey(), std::string());
    }

    void aMillionRows() {
        Lines lines;
        lines.reserve(1000000);
        for (int i = 0; i < 1000000; ++i) lines.push_back("key" + std::to_string(i) + "=v");
        auto grid = MakeGrid(std::move(lines));
        grid->SetValue("KEY999999", "last");
        grid->SetValue("key500000", "middle");
        grid->SetValue("new", "row");
        QCOMPARE(grid->Strings()[999999], std::string("KEY999999=last"));
        QCOMPARE(grid->Strings()[500000], std::string("key500000=middle"));
        QCOMPARE(grid->Strings().back(), std::string("new=row"));
        QCOMPARE(grid->model()->rowCount(), 1000001);
    }

    // A click on the cell that is current already opens its editor only after the double-click time;
    // keys typed before that open one of their own, which the click must leave alone.
    void typingRightAfterAClickOnTheCurrentCell_data() {
        QTest::addColumn<Lines>("before");
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<Lines>("after");
        QTest::newRow("a key") << Lines{"abc=1"} << 0 << "def" << Lines{"def=1"};
        QTest::newRow("a value") << Lines{"abc=1"} << 1 << "def" << Lines{"abc=def"};
        QTest::newRow("a key into a new list") << Lines{} << 0 << "xk" << Lines{"xk="};
        QTest::newRow("a value into a new list") << Lines{} << 1 << "xk" << Lines{"=xk"};
    }
    void typingRightAfterAClickOnTheCurrentCell() {
        QFETCH(Lines, before);
        QFETCH(int, column);
        QFETCH(QString, typed);
        QFETCH(Lines, after);
        auto boxes = MessageBoxAnswerer::Always("Default");
        auto grid = MakeGrid(before);
        const QModelIndex at = grid->model()->index(0, column);
        // The cell is made current and focused before the click, so the click lands on the current
        // cell and arms its delayed editor, while the keys open their own editor at once.
        grid->setCurrentIndex(at);
        grid->setFocus();
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(at).center());
        TypeKeys(typed);
        // The click's own editing time runs out while the typed text is still open.
        QTest::qWait(QApplication::doubleClickInterval() + 100);
        // Return goes to whichever editor has focus; it must still be the one the keys opened,
        // holding the typed text.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        Settle();
        QCOMPARE(grid->Strings(), after);
        QVERIFY(boxes.Texts().isEmpty());
    }

    void ctrlDeleteInAnOpenCellDeletesTheRow() {
        auto grid = MakeGrid({"a=1", "b=2", "c=3"});
        grid->setCurrentIndex(grid->model()->index(1, 1));
        grid->setFocus();
        // The first typed key opens the value editor of row 1 and the second goes into it, so the
        // row is being edited when Ctrl+Delete comes.
        TypeKeys("xy");
        QVERIFY(Editing(*grid));
        // Ctrl+Delete is sent to the open editor, not the grid; it deletes the row, drops "xy" and
        // closes the editor.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Delete, Qt::ControlModifier);
        Settle();
        QCOMPARE(grid->Strings(), (Lines{"a=1", "c=3"}));
        QVERIFY(!Editing(*grid));
    }

    // The down arrow in an open cell of the last row, and Insert in an open cell, first write what was
    // typed; a key then makes them add a row.
    void rowKeysInAnOpenCell_data() {
        QTest::addColumn<Lines>("before");
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("key");
        QTest::addColumn<Lines>("after");
        // The current row expected once the key has been handled.
        QTest::addColumn<int>("row");
        const int down = Qt::Key_Down, insert = Qt::Key_Insert;
        QTest::newRow("down: the first key of an empty list")
            << Lines{} << 0 << "a" << down << Lines{"a=", "="} << 1;
        QTest::newRow("down: a value of a row with a key")
            << Lines{"a=1"} << 1 << "x" << down << Lines{"a=x", "="} << 1;
        // A value typed into the empty list's row is written, but with no key the down arrow adds
        // no row and the current row stays 0.
        QTest::newRow("down: a value of the empty list's row")
            << Lines{} << 1 << "x" << down << Lines{"=x"} << 0;
        QTest::newRow("down: a key on the last row")
            << Lines{"a=1", "b=2"} << 0 << "c" << down << Lines{"a=1", "c=2", "="} << 2;
        // Insert first writes "a" into the empty list's row and then puts an empty row above it,
        // which becomes current as row 0.
        QTest::newRow("Insert: the first key of an empty list")
            << Lines{} << 0 << "a" << insert << Lines{"=", "a="} << 0;
        // The typed key turns "b=2" into "c=2" before the empty row goes in above it.
        QTest::newRow("Insert: a key on the last row")
            << Lines{"a=1", "b=2"} << 0 << "c" << insert << Lines{"a=1", "=", "c=2"} << 1;
    }
    void rowKeysInAnOpenCell() {
        QFETCH(Lines, before);
        QFETCH(int, column);
        QFETCH(QString, typed);
        QFETCH(int, key);
        QFETCH(Lines, after);
        QFETCH(int, row);
        auto boxes = MessageBoxAnswerer::Always("Default");
        auto grid = MakeGrid(before);
        // The cell used is on the last row: for two lines it is row 1, and for an empty list
        // max(0, -1) gives row 0, the placeholder row.
        const int last = std::max(0, static_cast<int>(before.size()) - 1);
        grid->setCurrentIndex(grid->model()->index(last, column));
        grid->setFocus();
        TypeKeys(typed);
        QVERIFY(Editing(*grid));
        // The key is held as int in the data table and cast back to Qt::Key for the click.
        QTest::keyClick(QApplication::focusWidget(), static_cast<Qt::Key>(key));
        Settle();
        QCOMPARE(grid->Strings(), after);
        QCOMPARE(grid->Row(), row);
        QVERIFY(boxes.Texts().isEmpty());
    }

    void downArrowInAnOpenCellWithARefusedKey() {
        auto boxes = MessageBoxAnswerer::Always("Default");
        auto grid = MakeGrid({"a=1", "b=2"});
        grid->setCurrentIndex(grid->model()->index(1, 0));
        grid->setFocus();
        TypeKeys("A");
        // "A" clashes with "a" in row 0; the down arrow then shows the message once, writes
        // nothing and adds no row, leaving row 1 current.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        Settle();
        QCOMPARE(boxes.Texts(), QStringList{Text(u"キー名 \"A\" はすでに存在します")});
        QCOMPARE(grid->Strings(), (Lines{"a=1", "b=2"}));
        QCOMPARE(grid->Row(), 1);
    }

    void anUntouchedEmptyListRowStaysWithoutALine_data() {
        QTest::addColumn<int>("column");
        QTest::addColumn<int>("key");
        QTest::newRow("Enter in the key") << 0 << int(Qt::Key_Return);
        QTest::newRow("Enter in the value") << 1 << int(Qt::Key_Return);
        QTest::newRow("Tab in the key") << 0 << int(Qt::Key_Tab);
        QTest::newRow("down arrow in the key") << 0 << int(Qt::Key_Down);
    }
    void anUntouchedEmptyListRowStaysWithoutALine() {
        QFETCH(int, column);
        QFETCH(int, key);
        auto grid = MakeGrid({});
        grid->setCurrentIndex(grid->model()->index(0, column));
        grid->setFocus();
        // F2 opens an empty editor on the placeholder row; the key then closes it with nothing
        // typed.
        QTest::keyClick(grid.get(), Qt::Key_F2);
        QVERIFY(Editing(*grid));
        QTest::keyClick(QApplication::focusWidget(), static_cast<Qt::Key>(key));
        Settle();
        // Closing an untouched editor writes no line, and the view still shows its one row.
        QVERIFY(grid->Strings().empty());
        QCOMPARE(grid->model()->rowCount(), 1);
    }

    void theValueColumnFillsTheRestAtEveryWidth_data() {
        QTest::addColumn<int>("width");
        QTest::newRow("wider") << 500;
        QTest::newRow("a little narrower") << 280;
        QTest::newRow("much narrower") << 200;
        QTest::newRow("narrow") << 170;
    }
    void theValueColumnFillsTheRestAtEveryWidth() {
        QFETCH(int, width);
        QSplitter splitter;
        // The splitter starts the grid 306 pixels wide; the key column is then set to 153 pixels.
        splitter.resize(868, 400);
        auto* grid = new TValueListEditor(&splitter);
        splitter.addWidget(new QWidget);
        splitter.setSizes({306, 559});
        grid->SetStrings({"a=1", "b=2"});
        splitter.show();
        QVERIFY(QTest::qWaitForWindowExposed(&splitter));
        grid->SetDefaultColWidth(153);
        Settle();
        // Dragging the splitter, as a user does.
        QWidget* handle = splitter.handle(1);
        const QPoint grip(handle->width() / 2, handle->height() / 2);
        QTest::mousePress(handle, Qt::LeftButton, {}, grip);
        // The handle is dragged by width - 306, so the grid ends at the width asked: for 200 the
        // drag is 106 pixels to the left.
        QTest::mouseMove(handle, grip + QPoint(width - 306, 0));
        QTest::mouseRelease(handle, Qt::LeftButton, {}, grip + QPoint(width - 306, 0));
        Settle();
        QCOMPARE(grid->width(), width);
        QHeaderView* header = grid->horizontalHeader();
        // At every width the key column keeps its 153 pixels and the value column takes the rest
        // of the viewport, so no horizontal scroll bar is needed.
        QCOMPARE(header->sectionSize(0), 153);
        QCOMPARE(header->sectionSize(0) + header->sectionSize(1), grid->viewport()->width());
        QVERIFY(!grid->horizontalScrollBar()->isVisible());
    }

    void longAndMultiLineTextsShowWholeInAToolTip_data() {
        QTest::addColumn<std::string>("line");
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("tip");
        const std::string longValue(300, 'x');
        // A value of 300 characters gets its whole text as a tip; the short value gets none,
        // marked by an empty expected tip.
        QTest::newRow("a long value") << "a=" + longValue << 1 << QString::fromStdString(longValue);
        QTest::newRow("a value of two lines") << std::string("a=one\ntwo") << 1 << QString("one\ntwo");
        QTest::newRow("a long key") << longValue + "=1" << 0 << QString::fromStdString(longValue);
        // Angle brackets and ampersands must come through as written, not as markup or mnemonics.
        QTest::newRow("a long Japanese value with markup") << Ansi(u"a=<b>見出し</b>") + std::string(200, '&')
                                                           << 1 << Text(u"<b>見出し</b>") + QString(200, '&');
        QTest::newRow("a short value") << std::string("a=short") << 1 << QString();
    }
    void longAndMultiLineTextsShowWholeInAToolTip() {
        QFETCH(std::string, line);
        QFETCH(int, column);
        QFETCH(QString, tip);
        auto grid = MakeGrid({line});
        const QRect cell = grid->visualRect(grid->model()->index(0, column));
        // A tool-tip help event at the cell's centre, with its global position, is what the
        // viewport gets when the mouse rests there.
        QHelpEvent help(QEvent::ToolTip, cell.center(), grid->viewport()->mapToGlobal(cell.center()));
        QApplication::sendEvent(grid->viewport(), &help);
        if (tip.isEmpty()) {
            // For a short text either no tip is shown or the one shown is empty.
            QVERIFY(!QToolTip::isVisible() || QToolTip::text().isEmpty());
            return;
        }
        QVERIFY(QToolTip::isVisible());
        // The tip is shown as laid out text, so that markup in a value is shown as it is.
        QTextDocument shown;
        shown.setHtml(QToolTip::text());
        // The block that holds the text opens and closes a line of its own.
        QString plain = shown.toPlainText();
        if (plain.startsWith(u'\n')) plain.remove(0, 1);
        if (plain.endsWith(u'\n')) plain.chop(1);
        QCOMPARE(plain, tip);
        // The tip is hidden so the next data row starts with none showing.
        QToolTip::hideText();
    }

    // Text from outside that code page 932 cannot hold whole: the box names the characters first; Yes
    // takes the rest, No leaves the cell as it was.
    void outsideTextIntoACell_data() {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<Lines>("after");
        // Yes keeps the characters code page 932 can hold, so the emoji and the euro sign are gone
        // from the line; No leaves "a=1".
        const Lines kept{Ansi(u"a=価格ｶﾀｶﾅ")};
        const Lines unchanged{"a=1"};
        for (const char* entry :
             {"paste", "Shift+Insert", "context menu", "typed", "typed into the open cell", "input method"}) {
            QTest::addRow("%s, Yes", entry) << QString(entry) << Text(u"はい(&Y)") << kept;
            QTest::addRow("%s, No", entry) << QString(entry) << Text(u"いいえ(&N)") << unchanged;
        }
        // A drop inserts at the drop point near the cell's end, so the old "1" stays ahead of the
        // kept characters, while every other way replaces the cell's text.
        QTest::newRow("drop, Yes") << "drop" << Text(u"はい(&Y)") << Lines{Ansi(u"a=1価格ｶﾀｶﾅ")};
        QTest::newRow("drop, No") << "drop" << Text(u"いいえ(&N)") << unchanged;
    }
    void outsideTextIntoACell() {
        QFETCH(QString, entry);
        QFETCH(QString, answer);
        QFETCH(Lines, after);
        // Of these characters, the emoji and the euro sign are the ones the box is expected to
        // name.
        const QString text = Text(u"価格😀€ｶﾀｶﾅ");
        auto boxes = MessageBoxAnswerer::Always(answer);
        auto grid = MakeGrid({"a=1"});
        const QModelIndex at = grid->model()->index(0, 1);
        grid->setCurrentIndex(at);
        grid->setFocus();
        // For "typed" the key goes to the grid with no editor open, so the grid opens one itself;
        // every other way opens the editor with F2 first.
        if (entry != "typed") QTest::keyClick(grid.get(), Qt::Key_F2);
        auto* cell = qobject_cast<QLineEdit*>(grid->indexWidget(at));
        QVERIFY(entry == "typed" || cell != nullptr);
        if (entry == "paste" || entry == "Shift+Insert") {
            QApplication::clipboard()->setText(text);
            if (entry == "paste") {
                QTest::keySequence(cell, QKeySequence::Paste);
            } else {
                QTest::keyClick(cell, Qt::Key_Insert, Qt::ShiftModifier);
            }
        } else if (entry == "context menu") {
            QApplication::clipboard()->setText(text);
            // The event makes the line edit show its own context menu, which is then found among
            // the visible top-level widgets.
            QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(2, 2), cell->mapToGlobal(QPoint(2, 2)));
            QApplication::sendEvent(cell, &click);
            QMenu* menu = nullptr;
            for (QWidget* window : QApplication::topLevelWidgets())
                if (auto* shown = qobject_cast<QMenu*>(window); shown != nullptr && shown->isVisible())
                    menu = shown;
            QVERIFY(menu != nullptr);
            QAction* paste = nullptr;
            // The paste action is recognised by the shortcut shown after the tab in its text, so
            // the wording of its name does not matter.
            for (QAction* action : menu->actions())
                if (action->text().endsWith(
                        u'\t' + QKeySequence(QKeySequence::Paste).toString(QKeySequence::NativeText)))
                    paste = action;
            QVERIFY(paste != nullptr);
            menu->hide();
            paste->trigger();
            menu->close();
        } else if (entry.startsWith("typed")) {
            // One key event carries the whole text, as a key that yields several characters would;
            // for "typed" it goes to the grid, which opens the editor, otherwise to the open
            // editor.
            QKeyEvent key(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, text);
            QApplication::sendEvent(entry == "typed" ? static_cast<QWidget*>(grid.get()) : cell, &key);
        } else if (entry == "input method") {
            QInputMethodEvent commit;
            // An input method hands over finished text as a commit string, without key events.
            commit.setCommitString(text);
            QApplication::sendEvent(cell, &commit);
        } else if (entry == "drop") {
            QMimeData data;
            data.setText(text);
            const QPoint end(cell->width() - 2, cell->height() / 2);
            // A drag enters before it drops.
            QDragEnterEvent enter(end, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(cell, &enter);
            QDropEvent drop(end, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(cell, &drop);
            // The drop is accepted only when Yes kept the text; with No it is refused and the cell
            // keeps "1".
            QCOMPARE(drop.isAccepted(), after != Lines{"a=1"});
        }
        const QStringList seen = boxes.Texts();
        // Each way asks exactly one question, and it names both characters that cannot be held.
        QCOMPARE(seen.size(), 1);
        QVERIFY(seen[0].contains(Text(u"😀")) && seen[0].contains(Text(u"€")));
        // The cell stays open through the question.
        QVERIFY(Editing(*grid));
        // Return goes to the cell's editor, still open after the question, to commit what it
        // holds.
        QTest::keyClick(grid->indexWidget(at), Qt::Key_Return);
        Settle();
        QCOMPARE(grid->Strings(), after);
    }

    void typedTextThatFitsAsksNothing() {
        auto boxes = MessageBoxAnswerer::Always("Default");
        // Text that fits the code page asks nothing: "x" replaces the value and the Japanese key
        // is kept.
        auto grid = MakeGrid({Ansi(u"見出し=値")});
        grid->setCurrentIndex(grid->model()->index(0, 1));
        grid->setFocus();
        TypeKeys("x");
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        Settle();
        QCOMPARE(grid->Strings(), Lines{Ansi(u"見出し=x")});
        QVERIFY(boxes.Texts().isEmpty());
    }

    void columnWidthAndWidthProperty() {
        QSplitter splitter;
        splitter.resize(868, 400);
        auto* grid = new TValueListEditor(&splitter);
        splitter.addWidget(new QWidget);
        splitter.setSizes({306, 559});
        splitter.show();
        QVERIFY(QTest::qWaitForWindowExposed(&splitter));
        // setProperty returns true only for a declared Qt property, so this also checks that
        // "Width" is one and that setting it resizes the grid.
        QVERIFY(grid->setProperty("Width", 250));
        QCOMPARE(grid->width(), 250);
        QCOMPARE(grid->property("Width").toInt(), 250);
        grid->SetDefaultColWidth(125);
        QCOMPARE(grid->DefaultColWidth(), 125);
        // Setting the default column width sizes the key column at once and leaves it Interactive,
        // so the user can still drag it.
        QCOMPARE(grid->horizontalHeader()->sectionSize(0), 125);
        QCOMPARE(grid->horizontalHeader()->sectionResizeMode(0), QHeaderView::Interactive);
    }
};

// QTEST_MAIN builds the application and runs the private slots in declaration order, feeding each
// one the rows of its _data slot; the moc file is included because the Q_OBJECT class is declared
// in this source file.
QTEST_MAIN(ValueListEditorTest)
#include "ValueListEditorTest.moc"
