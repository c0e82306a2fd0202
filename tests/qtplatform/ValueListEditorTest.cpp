// The pair grid driven as a user drives it: typing keys and values into cells, the Insert, down arrow,
// Ctrl+Delete and Escape keys, the key rules and their messages; and its value access.

#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSplitter>
#include <QTest>

#include "qtplatform/MessageBoxes.h"
#include "qtplatform/QtText.h"
#include "qtplatform/ValueListEditor.h"
#include "textutil/CodePage.h"
#include "textutil/Exception.h"

using Lines = std::vector<std::string>;
Q_DECLARE_METATYPE(Lines)

namespace {

QString Text(std::u16string_view text) {
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}
std::string Ansi(std::u16string_view text) {
    return Cp932FromUnicode(text);
}

// Lets queued work (the delegate's commit, the grid's deferred steps) run.
void Settle() {
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
}

// Records the text of every box and closes it with its default button.
class BoxRecorder {
public:
    BoxRecorder() {
        SetMessageBoxHook([this](QMessageBox& box) {
            FTexts << box.text();
            box.defaultButton()->click();
        });
    }
    ~BoxRecorder() { SetMessageBoxHook(nullptr); }
    const QStringList& Texts() const { return FTexts; }

private:
    QStringList FTexts;
};

}  // namespace

class ValueListEditorTest : public QObject {
    Q_OBJECT

    // A shown grid, wide enough for its columns.
    std::unique_ptr<TValueListEditor> MakeGrid(Lines lines) {
        auto grid = std::make_unique<TValueListEditor>();
        grid->resize(306, 300);
        grid->SetStrings(std::move(lines));
        grid->show();
        grid->activateWindow();
        [[maybe_unused]] bool exposed = QTest::qWaitForWindowExposed(grid.get());
        return grid;
    }

    // Types a text into a cell the way a user does: the cell's editor opens, takes the text, Enter.
    static void TypeInto(TValueListEditor& grid, int row, int column, const QString& text) {
        const QModelIndex at = grid.model()->index(row, column);
        grid.setCurrentIndex(at);
        QTest::keyClick(&grid, Qt::Key_F2);
        auto* editor = qobject_cast<QLineEdit*>(grid.indexWidget(at));
        QVERIFY(editor != nullptr);
        editor->setText(text);
        QTest::keyClick(editor, Qt::Key_Return);
        Settle();
    }

private slots:
    void initTestCase() { SetApplicationTitle(Ansi(u"テキスト書換ツール Kotobane")); }

    void showsTitlesAndRows() {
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
        QTest::newRow("a key into the empty list's row") << Lines{} << 0 << 0 << "abc" << Lines{"abc="};
        QTest::newRow("a value into the empty list's row") << Lines{} << 0 << 1 << "x" << Lines{"=x"};
        QTest::newRow("a new key keeps the value")
            << Lines{"a=1", "b=2"} << 1 << 0 << "c" << Lines{"a=1", "c=2"};
        QTest::newRow("a value may hold =") << Lines{"a=1"} << 0 << 1 << "x=y" << Lines{"a=x=y"};
        QTest::newRow("the same key in another case") << Lines{"abc=1"} << 0 << 0 << "ABC" << Lines{"ABC=1"};
        QTest::newRow("Japanese") << Lines{"a=1"} << 0 << 1 << Text(u"置換") << Lines{Ansi(u"a=置換")};
    }
    void typingKeysAndValues() {
        QFETCH(Lines, before);
        QFETCH(int, row);
        QFETCH(int, column);
        QFETCH(QString, typed);
        QFETCH(Lines, after);
        BoxRecorder boxes;
        auto grid = MakeGrid(before);
        TypeInto(*grid, row, column, typed);
        QCOMPARE(grid->Strings(), after);
        QVERIFY(boxes.Texts().isEmpty());
    }

    void refusedKeys_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("message");
        QTest::newRow("a key holding =") << "x=y" << Text(u"キーは等号記号（“=”）を含めません。");
        QTest::newRow("a key of another row") << "Alpha" << Text(u"キー名 \"Alpha\" はすでに存在します");
        QTest::newRow("a Japanese key of another row")
            << Text(u"見出し") << Text(u"キー名 \"見出し\" はすでに存在します");
    }
    void refusedKeys() {
        QFETCH(QString, typed);
        QFETCH(QString, message);
        BoxRecorder boxes;
        const Lines before{"alpha=1", "beta=2", Ansi(u"見出し=3")};
        auto grid = MakeGrid(before);
        TypeInto(*grid, 1, 0, typed);
        QCOMPARE(boxes.Texts(), QStringList{message});
        QCOMPARE(grid->Strings(), before);
        // The refused text is back in the cell's editor, for the user to mend.
        auto* editor = qobject_cast<QLineEdit*>(grid->indexWidget(grid->model()->index(1, 0)));
        QVERIFY(editor != nullptr);
        QCOMPARE(editor->text(), typed);
    }

    void keysOnlyHoldCharactersNotTrailBytes() {
        // ア is 83 41 and ソ is 83 5C: their trail bytes are no "=", and "=" is no trail byte.
        BoxRecorder boxes;
        auto grid = MakeGrid({});
        TypeInto(*grid, 0, 0, Text(u"アソ"));
        QCOMPARE(grid->Strings(), Lines{Ansi(u"アソ=")});
        QVERIFY(boxes.Texts().isEmpty());
    }

    void bytesWithoutACharacterSurviveAnEdit() {
        BoxRecorder boxes;
        const std::string key = "\x80\xA0k";
        auto grid = MakeGrid({key + "=old"});
        TypeInto(*grid, 0, 1, "new");
        QCOMPARE(grid->Strings(), Lines{key + "=new"});
    }

    void insertAddsAnEmptyRowAboveARowWithAKey() {
        auto grid = MakeGrid({"a=1", "b=2"});
        grid->setCurrentIndex(grid->model()->index(1, 0));
        QTest::keyClick(grid.get(), Qt::Key_Insert);
        QCOMPARE(grid->Strings(), (Lines{"a=1", "=", "b=2"}));
        QCOMPARE(grid->Row(), 1);
        TypeInto(*grid, 1, 0, "new");
        QCOMPARE(grid->Strings(), (Lines{"a=1", "new=", "b=2"}));
    }

    void insertOnARowWithoutAKeyDoesNothing() {
        auto grid = MakeGrid({"=1"});
        QTest::keyClick(grid.get(), Qt::Key_Insert);
        QCOMPARE(grid->Strings(), Lines{"=1"});
        auto empty = MakeGrid({});
        QTest::keyClick(empty.get(), Qt::Key_Insert);
        QVERIFY(empty->Strings().empty());
    }

    void downArrowOnTheLastRowAddsOneBelow() {
        auto grid = MakeGrid({"a=1", "b=2"});
        grid->setCurrentIndex(grid->model()->index(1, 1));
        QTest::keyClick(grid.get(), Qt::Key_Down);
        QCOMPARE(grid->Strings(), (Lines{"a=1", "b=2", "="}));
        QCOMPARE(grid->Row(), 2);
        TypeInto(*grid, 2, 0, "c");
        QCOMPARE(grid->Strings(), (Lines{"a=1", "b=2", "c="}));

        grid->setCurrentIndex(grid->model()->index(0, 0));
        QTest::keyClick(grid.get(), Qt::Key_Down);
        QCOMPARE(grid->Row(), 1);
        QCOMPARE(grid->Strings().size(), 3u);
    }

    void anAddedRowLeftEmptyGoesAgain() {
        auto grid = MakeGrid({"a=1", "b=2"});
        grid->setCurrentIndex(grid->model()->index(1, 0));
        QTest::keyClick(grid.get(), Qt::Key_Down);
        QCOMPARE(grid->Strings().size(), 3u);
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
        BoxRecorder boxes;
        auto grid = MakeGrid({"a=1", "b=2"});
        TypeInto(*grid, 1, 0, "key");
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
        QTest::keyClick(editor, Qt::Key_Escape);
        Settle();
        QCOMPARE(grid->Strings(), (Lines{"a=1", "b=2"}));
    }

    void escapeOnAnAddedRowRemovesIt() {
        auto grid = MakeGrid({"a=1"});
        QTest::keyClick(grid.get(), Qt::Key_Down);
        TypeInto(*grid, 1, 0, "b");
        QCOMPARE(grid->Strings(), (Lines{"a=1", "b="}));
        QTest::keyClick(grid.get(), Qt::Key_Escape);
        QCOMPARE(grid->Strings(), Lines{"a=1"});
    }

    void escapeAfterLeavingTheRowUndoesNothing() {
        auto grid = MakeGrid({"a=1", "b=2"});
        TypeInto(*grid, 0, 1, "x");
        grid->setCurrentIndex(grid->model()->index(1, 1));
        QTest::keyClick(grid.get(), Qt::Key_Escape);
        QCOMPARE(grid->Strings(), (Lines{"a=x", "b=2"}));
    }

    void valueAccess_data() {
        QTest::addColumn<Lines>("before");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::addColumn<Lines>("after");
        QTest::newRow("a new key is appended") << Lines{"a=1"} << "b"
                                               << "2" << Lines{"a=1", "b=2"};
        QTest::newRow("a key in another case takes the new case")
            << Lines{"{$title}=Hello", "x=y"} << "{$TITLE}"
            << " " << Lines{"{$TITLE}= ", "x=y"};
        QTest::newRow("an empty key into an empty list") << Lines{} << ""
                                                         << "#FF0000" << Lines{"=#FF0000"};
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
        QCOMPARE(grid->model()->rowCount(), std::max<int>(1, static_cast<int>(after.size())));
    }

    void valueAccessRefusesAKeyHoldingEquals() {
        auto grid = MakeGrid({"a=1"});
        QVERIFY_THROWS_EXCEPTION(Exception, grid->SetValue("x=y", "1"));
        QCOMPARE(grid->Strings(), Lines{"a=1"});
    }

    void currentKey() {
        auto grid = MakeGrid({"a=1", "=2"});
        QCOMPARE(grid->CurrentKey(), std::string("a"));
        grid->setCurrentIndex(grid->model()->index(1, 1));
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

    void columnWidthAndWidthProperty() {
        QSplitter splitter;
        splitter.resize(868, 400);
        auto* grid = new TValueListEditor(&splitter);
        splitter.addWidget(new QWidget);
        splitter.setSizes({306, 559});
        splitter.show();
        QVERIFY(QTest::qWaitForWindowExposed(&splitter));
        QVERIFY(grid->setProperty("Width", 250));
        QCOMPARE(grid->width(), 250);
        QCOMPARE(grid->property("Width").toInt(), 250);
        grid->SetDefaultColWidth(125);
        QCOMPARE(grid->DefaultColWidth(), 125);
        QCOMPARE(grid->horizontalHeader()->sectionSize(0), 125);
        QCOMPARE(grid->horizontalHeader()->sectionResizeMode(0), QHeaderView::Interactive);
    }
};

QTEST_MAIN(ValueListEditorTest)
#include "ValueListEditorTest.moc"
