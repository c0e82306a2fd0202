// The pair list's file commands driven as a user drives them: the dialogs and the boxes are answered
// from here, files are made in a temporary folder and read back byte for byte, and the recent pair
// files go through the settings file beside the test program over a restart.

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <deque>
#include <filesystem>
#include <memory>

#include "app/Form1.h"
#include "qtplatform/FileDialogs.h"
#include "qtplatform/MessageBoxes.h"
#include "qtplatform/ValueListEditor.h"
#include "settings/RunningFolder.h"
#include "settings/ZTIniFile.h"
#include "tests/support/Dialogs.h"
#include "tests/support/QtTestText.h"
#include "textutil/CodePage.h"
#include "textutil/FileIo.h"

using namespace kotobane;

using Lines = std::vector<std::string>;
// Both types are QTest data columns here (grid lines and raw file bytes), and QFETCH can only hold
// types declared as metatypes.
Q_DECLARE_METATYPE(Lines)
Q_DECLARE_METATYPE(std::string)

namespace {

using testsupport::Ansi;
using testsupport::Bytes;
using testsupport::FileDialogAnswerer;
using testsupport::MessageBoxAnswerer;
using testsupport::Name;
using testsupport::Text;
using testsupport::Write;

// The settings file sits beside the test program, so every test shares it; tests check whether it
// exists and what it holds.
std::string SettingsPath() {
    return SettingsFileNameFor(NativeProgramFilePath());
}

// remove_all with an error code does not throw when the file is absent. Running it before and
// after each test means each test starts with no recent pair files.
void RemoveSettings() {
    std::error_code error;
    std::filesystem::remove_all(SettingsPath(), error);
}

// The answerers pick a button by its text, accelerator marker included, so these must match the
// box buttons exactly.
const QString kYes = Text(u"はい(&Y)");
const QString kNo = Text(u"いいえ(&N)");

// The UTF-8 byte order mark. It starts the UTF-8 files that are read and is expected at the head
// of a UTF-8 CSV save.
const std::string kBom = "\xEF\xBB\xBF";

}  // namespace

// Each test gets a fresh form and a fresh temporary folder from init(), and both are dropped again
// in cleanup().
class PairFilesTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TForm1> FForm;
    // This folder holds every file the tests write and read back; its path is joined to the bare
    // names through Path().
    std::unique_ptr<QTemporaryDir> FDir;

    TForm1& Form() { return *FForm; }
    QString Path(const QString& name) const { return FDir->filePath(name); }
    // The grid's rows as "name=value" strings, the form the expected Lines are written in.
    const Lines& Grid() { return Form().ValueListEditor1->Strings(); }

private slots:
    // Set once for the whole run, before any form is made.
    void initTestCase() { SetApplicationTitle(Ansi(u"テキスト書換ツール Kotobane")); }

    // The settings are removed before RestoreSettings, so the form starts with an empty recent
    // list. The test also waits until the window is exposed, so the triggered actions act on a
    // shown window.
    void init() {
        RemoveSettings();
        FDir = std::make_unique<QTemporaryDir>();
        QVERIFY(FDir->isValid());
        FForm = std::make_unique<TForm1>();
        FForm->RestoreSettings();
        FForm->show();
        QVERIFY(QTest::qWaitForWindowExposed(FForm.get()));
    }
    // The hooks are cleared so answers left over from one test cannot answer a box or dialog in
    // the next. The settings file goes last, after the form is gone.
    void cleanup() {
        FForm.reset();
        FDir.reset();
        SetMessageBoxHook(nullptr);
        TFileDialog::SetHook(nullptr);
        RemoveSettings();
    }

    // The pair commands live on their own toolbar, exactly two of them in this order, and the open
    // button's drop-down is the recent-files menu.
    void theCommands() {
        const QList<QAction*> actions = Form().ToolBar2->actions();
        QCOMPARE(actions.size(), 2);
        QCOMPARE(actions[0], Form().tbOpenPairFile);
        QCOMPARE(actions[1], Form().tbSavePairFile);
        for (QAction* action : actions) {
            QVERIFY(!action->icon().isNull());
            QVERIFY(action->toolTip().startsWith(Text(u"置換リストを")));
        }
        auto* open = Form().findChild<QToolButton*>(QStringLiteral("tbOpenPairFile"));
        QVERIFY(open != nullptr);
        QCOMPARE(open->menu(), Form().RecentPairMenu);
        // The designed toolbar is left as it was.
        QCOMPARE(Form().ToolBar1->actions().size(), 10);
        // The three filters are the entries 1 to 3 used in saves_data: pair file, CSV in CP932,
        // and CSV in UTF-8 with BOM.
        QCOMPARE(Form().SavePairDialog->NameFilters().size(), 3);
        QVERIFY(Form().RecentPairFiles().empty());
    }

    // "abc=x=y" stays one row, so only the first "=" splits a pair. A CSV's two fields are joined
    // with "=", a doubled quote becomes one, and a quoted LF becomes CR LF in the grid. A UTF-8
    // CSV with BOM arrives as CP932 text.
    void opens_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<std::string>("bytes");
        QTest::addColumn<Lines>("lines");
        QTest::newRow("pair file") << "pairs.txt" << Ansi(u"{$題名}=見出し\r\nabc=x=y\r\n")
                                   << Lines{Ansi(u"{$題名}=見出し"), "abc=x=y"};
        QTest::newRow("pair file of any name")
            << "pairs.dat" << std::string("a=b\nc=d") << Lines{"a=b", "c=d"};
        QTest::newRow("CSV in CP932") << "pairs.csv" << Ansi(u"\"a,b\",\"say \"\"hi\"\"\"\r\n表,\"1\n2\"\r\n")
                                      << Lines{"a,b=say \"hi\"", Ansi(u"表=1\r\n2")};
        QTest::newRow("CSV in UTF-8, extension in capitals")
            << "PAIRS.CSV" << kBom + "\xE8\xA1\xA8,\xE2\x85\xA0\r\n"
            << Lines{Ansi(u"表=Ⅰ")};
    }
    // A clean open shows no box at all. It also puts the file at the head of the recent list and
    // leaves its name in the open dialog for the next showing.
    void opens() {
        QFETCH(QString, file);
        QFETCH(std::string, bytes);
        QFETCH(Lines, lines);
        Write(Path(file), bytes);
        MessageBoxAnswerer boxes;
        FileDialogAnswerer dialogs({TFileDialogAnswer{Path(file), 0}});
        Form().tbOpenPairFile->trigger();
        QCOMPARE(boxes.Texts(), QStringList());
        QCOMPARE(Grid(), lines);
        QCOMPARE(Form().RecentPairFiles(), Lines{Name(Path(file))});
        QCOMPARE(Form().OpenPairDialog->FileName(), Name(Path(file)));
    }

    void refusesBadFiles_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<std::string>("bytes");
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("what");
        QTest::newRow("duplicate target")
            << "p.txt" << std::string("a=1\r\nb=2\r\nA=3\r\n") << "3" << Text(u"1 行目にもあります");
        QTest::newRow("pair file in UTF-8") << "p.txt" << kBom + "a=b\r\n"
                                            << "1" << Text(u"UTF-8");
        QTest::newRow("CSV target with =")
            << "p.csv" << std::string("a,b\r\nc=d,e\r\n") << "2" << Text(u"等号記号");
        QTest::newRow("CSV duplicate")
            << "p.csv" << std::string("Tag,1\r\ntag,2\r\n") << "2" << Text(u"\"tag\" は 1 行目にも");
        QTest::newRow("CSV broken quote")
            << "p.csv" << std::string("a,b\r\nc,\"d\r\n") << "2" << Text(u"閉じられていません");
        QTest::newRow("CSV character CP932 lacks") << "p.csv" << kBom + "a,b\r\nc,\xC3\xA9\r\n"
                                                   << "2" << Text(u"U+00E9");
    }
    // The grid already holds a row, yet exactly one box is shown: the error. So the file is
    // checked before the question about replacing the rows would come.
    void refusesBadFiles() {
        QFETCH(QString, file);
        QFETCH(std::string, bytes);
        QFETCH(QString, line);
        QFETCH(QString, what);
        Write(Path(file), bytes);
        Form().ValueListEditor1->SetStrings({"keep=me"});
        MessageBoxAnswerer boxes;
        FileDialogAnswerer dialogs({TFileDialogAnswer{Path(file), 0}});
        Form().tbOpenPairFile->trigger();
        QCOMPARE(boxes.Texts().size(), 1);
        QCOMPARE(boxes.Captions(), QStringList{Text(u"エラー")});
        QVERIFY2(boxes.Texts()[0].contains(Path(file)), qPrintable(boxes.Texts()[0]));
        QVERIFY2(boxes.Texts()[0].contains(line + Text(u" 行目: ")), qPrintable(boxes.Texts()[0]));
        QVERIFY2(boxes.Texts()[0].contains(what), qPrintable(boxes.Texts()[0]));
        // A refused file changes neither the grid nor the recent list.
        QCOMPARE(Grid(), Lines{"keep=me"});
        QVERIFY(Form().RecentPairFiles().empty());
    }

    void replacingRowsAsks_data() {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("replaced");
        QTest::newRow("Yes") << kYes << true;
        QTest::newRow("No") << kNo << false;
    }
    // With rows already in the grid, an open asks first; only Yes lets the file's rows replace
    // them.
    void replacingRowsAsks() {
        QFETCH(QString, answer);
        QFETCH(bool, replaced);
        Write(Path("p.txt"), "new=1\r\n");
        Form().ValueListEditor1->SetStrings({"old=1"});
        MessageBoxAnswerer boxes({answer});
        FileDialogAnswerer dialogs({TFileDialogAnswer{Path("p.txt"), 0}});
        Form().tbOpenPairFile->trigger();
        QCOMPARE(boxes.Captions(), QStringList{Text(u"確認")});
        QCOMPARE(Grid(), replaced ? Lines{"new=1"} : Lines{"old=1"});
    }

    // A name typed without an extension takes the one the chosen entry gives. Whatever the entry,
    // a name ending in .csv (in any case) is written as CSV, and any other extension gives a pair
    // file. A field with a comma is quoted in CSV but written plainly in a pair file.
    void saves_data() {
        QTest::addColumn<int>("filterIndex");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("written");
        QTest::addColumn<std::string>("bytes");
        const std::string csv = "a,\"x,y\"\r\n" + Ansi(u"表,示") + "\r\n";
        QTest::newRow("pair file") << 1 << "list"
                                   << "list.txt"
                                   << "a=x,y\r\n" + Ansi(u"表=示") + "\r\n";
        QTest::newRow("CSV in CP932") << 2 << "list"
                                      << "list.csv" << csv;
        QTest::newRow("CSV in UTF-8 with BOM")
            << 3 << "list"
            << "list.csv" << kBom + "a,\"x,y\"\r\n\xE8\xA1\xA8,\xE7\xA4\xBA\r\n";
        QTest::newRow("name with its extension") << 2 << "list.CSV"
                                                 << "list.CSV" << csv;
        QTest::newRow("a .csv name is CSV whatever the entry") << 1 << "list.csv"
                                                               << "list.csv" << csv;
        QTest::newRow("any other name is a pair file") << 2 << "list.dat"
                                                       << "list.dat"
                                                       << "a=x,y\r\n" + Ansi(u"表=示") + "\r\n";
    }
    // After the save the same file is opened into an emptied grid. This shows every format reads
    // back to the rows it was written from.
    void saves() {
        QFETCH(int, filterIndex);
        QFETCH(QString, typed);
        QFETCH(QString, written);
        QFETCH(std::string, bytes);
        Form().ValueListEditor1->SetStrings({"a=x,y", Ansi(u"表=示")});
        MessageBoxAnswerer boxes;
        FileDialogAnswerer dialogs({TFileDialogAnswer{Path(typed), filterIndex}});
        Form().tbSavePairFile->trigger();
        QCOMPARE(boxes.Texts(), QStringList());
        QCOMPARE(Bytes(Path(written)), bytes);
        QCOMPARE(Form().RecentPairFiles(), Lines{Name(Path(written))});
        // And back into an empty grid, as it was.
        Form().ValueListEditor1->SetStrings({});
        FileDialogAnswerer again({TFileDialogAnswer{Path(written), 0}});
        Form().tbOpenPairFile->trigger();
        QCOMPARE(Grid(), (Lines{"a=x,y", Ansi(u"表=示")}));
    }

    // The first dialog answer saves over old.txt as a pair file. Yes answers the overwrite
    // question, and the second box refuses the row holding CR LF.
    void aLineBreakCannotGoIntoAPairFile() {
        Form().ValueListEditor1->SetStrings({"a=b", "c=d\r\ne"});
        Write(Path("old.txt"), "old=1\r\n");
        MessageBoxAnswerer boxes({kYes});  // overwrite the old file
        FileDialogAnswerer dialogs(
            {TFileDialogAnswer{Path("old.txt"), 1}, TFileDialogAnswer{Path("new.csv"), 2}});
        Form().tbSavePairFile->trigger();
        QCOMPARE(boxes.Texts().size(), 2);
        QVERIFY2(boxes.Texts()[1].contains(Text(u"2 行目: 置換文字列に改行があります")),
                 qPrintable(boxes.Texts()[1]));
        QVERIFY(boxes.Texts()[1].contains(QStringLiteral("CSV")));
        // The refused save leaves the old file byte for byte as it was and adds nothing to the
        // recent list.
        QCOMPARE(Bytes(Path("old.txt")), std::string("old=1\r\n"));
        QVERIFY(Form().RecentPairFiles().empty());
        // As CSV it goes.
        Form().tbSavePairFile->trigger();
        QCOMPARE(Bytes(Path("new.csv")), std::string("a,b\r\nc,\"d\r\ne\"\r\n"));
    }

    // The Yes answers the replace question of the second open, since the first open has filled the
    // grid.
    void recentFilesOverARestart() {
        Write(Path("one.txt"), "a=1\r\n");
        Write(Path("two.csv"), "b,2\r\n");
        {
            MessageBoxAnswerer boxes({kYes});
            FileDialogAnswerer dialogs(
                {TFileDialogAnswer{Path("one.txt"), 0}, TFileDialogAnswer{Path("two.csv"), 0}});
            Form().tbOpenPairFile->trigger();
            Form().tbOpenPairFile->trigger();
            // The first dialog starts at no file, and the second starts at the file opened just
            // before.
            QCOMPARE(dialogs.Starts(), (std::vector<std::string>{"", Name(Path("one.txt"))}));
        }
        QCOMPARE(Form().RecentPairFiles(), (Lines{Name(Path("two.csv")), Name(Path("one.txt"))}));
        // The drop-down lists them, the latest first, and opens the one picked.
        emit Form().RecentPairMenu->aboutToShow();
        const QList<QAction*> items = Form().RecentPairMenu->actions();
        QCOMPARE(items.size(), 2);
        QCOMPARE(items[0]->text(), Path("two.csv"));
        QCOMPARE(items[1]->text(), Path("one.txt"));
        {
            MessageBoxAnswerer boxes({kYes});
            // Picking the older entry reopens it and moves it back to the front of the list.
            items[1]->trigger();
            QCOMPARE(Grid(), Lines{"a=1"});
        }
        QCOMPARE(Form().RecentPairFiles().front(), Name(Path("one.txt")));
        // The list is as it was opened, so the close asks nothing; it writes the settings the next
        // form restores.
        Form().close();
        FForm.reset();

        // The next start: the grid is empty, the dialogs start at the pair file used last.
        FForm = std::make_unique<TForm1>();
        Form().RestoreSettings();
        QVERIFY(Grid().empty());
        QCOMPARE(Form().RecentPairFiles(), (Lines{Name(Path("one.txt")), Name(Path("two.csv"))}));
        FileDialogAnswerer dialogs;
        Form().tbOpenPairFile->trigger();
        QCOMPARE(dialogs.Starts(), std::vector<std::string>{Name(Path("one.txt"))});

        // A recent file that is gone: the open fails with its message and it leaves the list.
        QVERIFY(QFile::remove(Path("two.csv")));
        emit Form().RecentPairMenu->aboutToShow();
        MessageBoxAnswerer boxes;
        // After the restart one.txt is first, so the second item is the removed two.csv.
        Form().RecentPairMenu->actions()[1]->trigger();
        QCOMPARE(boxes.Texts().size(), 1);
        QVERIFY(boxes.Texts()[0].contains(Path("two.csv")));
        QCOMPARE(Form().RecentPairFiles(), Lines{Name(Path("one.txt"))});
    }

    // Close and New with a pair list that was typed and never saved ask whether to save it. Going on
    // (No, or a save that worked) closes the window and writes the settings, or clears the grid; a
    // Cancel, or a save cancelled or failed, keeps the window and the list and writes nothing.
    void askToSaveAChangedList_data() {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QStringList>("answers");
        QTest::addColumn<QString>("saveAs");  // empty: the save dialog is cancelled
        QTest::addColumn<bool>("goesOn");
        QTest::addColumn<bool>("saved");
        const QString cancel = Text(u"キャンセル");
        // Every case runs for both commands, and each row's name is the command, a colon and the
        // case, as "close: No".
        for (const QString& command : {QStringLiteral("close"), QStringLiteral("new")}) {
            const auto row = [&command](const char* name) {
                return &QTest::newRow(qPrintable(command + QStringLiteral(": ") + QLatin1String(name)));
            };
            *row("No") << command << QStringList{kNo} << QString() << true << false;
            *row("Cancel") << command << QStringList{cancel} << QString() << false << false;
            *row("Escape") << command << QStringList{"Escape"} << QString() << false << false;
            *row("close button") << command << QStringList{"Close"} << QString() << false << false;
            *row("Yes saves") << command << QStringList{kYes} << "saved.txt" << true << true;
            *row("Enter takes the default Yes")
                << command << QStringList{"Enter"} << "saved.txt" << true << true;
            *row("Yes, dialog cancelled") << command << QStringList{kYes} << QString() << false << false;
            *row("Yes, the save fails")
                << command << QStringList{kYes} << "missing/saved.txt" << false << false;
        }
    }
    void askToSaveAChangedList() {
        QFETCH(QString, command);
        QFETCH(QStringList, answers);
        QFETCH(QString, saveAs);
        QFETCH(bool, goesOn);
        QFETCH(bool, saved);
        // New first asks whether to start a new list. Its Yes is put before the answers, and so
        // the save question is box 1 instead of box 0.
        const bool isNew = command == QLatin1String("new");
        Form().ValueListEditor1->SetStrings({"a=1", Ansi(u"{$題}=見出し")});
        QVERIFY(Form().PairListChanged());
        if (isNew) answers.prepend(kYes);  // "新規作成しますか？"
        MessageBoxAnswerer boxes(answers);
        // A nullopt answer cancels the save dialog. A name is saved as a pair file (entry 1), and
        // the "missing/" folder does not exist, so that save fails.
        std::deque<std::optional<TFileDialogAnswer>> dialogAnswers{std::nullopt};
        if (!saveAs.isEmpty()) dialogAnswers = {TFileDialogAnswer{Path(saveAs), 1}};
        FileDialogAnswerer dialogs(dialogAnswers);
        bool closed = false;
        // close() returns whether the window really closed.
        if (isNew)
            Form().tbNewFile->trigger();
        else
            closed = Form().close();

        const QStringList texts = boxes.Texts();
        const qsizetype question = isNew ? 1 : 0;
        QVERIFY(texts.size() > question);
        QCOMPARE(texts[question],
                 Text(u"置換リストは変更されています。\r\n\r\n置換リストをファイルに保存しますか？"));
        const testsupport::SeenBox& box = boxes.Boxes()[question];
        QCOMPARE(box.caption, Text(u"確認"));
        // The buttons in the order the platform lays them out.
        QStringList buttons = box.buttons;
        // Sorting both lists compares the set of buttons whatever order the platform gives them.
        buttons.sort();
        QStringList expected{kYes, kNo, Text(u"キャンセル")};
        expected.sort();
        QCOMPARE(buttons, expected);
        QCOMPARE(box.defaultButton, kYes);
        const bool failed = saveAs.startsWith(QLatin1String("missing/"));
        // A failed save says so in the exception box; nothing else is asked.
        QCOMPARE(texts.size(), question + 1 + (failed ? 1 : 0));
        if (failed) QVERIFY2(texts.last().contains(Path(saveAs)), qPrintable(texts.last()));
        // Yes, or Enter on the default button, shows the save dialog once; every other answer
        // shows none.
        const bool yes = answers.last() == kYes || answers.last() == QLatin1String("Enter");
        QCOMPARE(dialogs.Showings().size(), std::size_t(yes ? 1 : 0));

        if (isNew) {
            QCOMPARE(Grid().empty(), goesOn);
        } else {
            QCOMPARE(closed, goesOn);
            // init() removed the settings file, so it exists again only when the close went
            // through and wrote it.
            QCOMPARE(std::filesystem::exists(SettingsPath()), goesOn);
        }
        if (!goesOn) QCOMPARE(Grid(), (Lines{"a=1", Ansi(u"{$題}=見出し")}));
        // An empty name would make Path give the temporary folder itself, which exists; hence the
        // check that a name was given.
        QCOMPARE(QFileInfo::exists(Path(saveAs)) && !saveAs.isEmpty(), saved);
        if (saved) {
            QCOMPARE(Bytes(Path(saveAs)), Ansi(u"a=1\r\n{$題}=見出し\r\n"));
            QCOMPARE(Form().RecentPairFiles(), Lines{Name(Path(saveAs))});
        }
        // Once the list is saved or cleared by New it counts as unchanged; otherwise it still differs.
        QCOMPARE(Form().PairListChanged(), !(saved || (isNew && goesOn)));
    }

    // The second argument answers any box not listed, here with Cancel. Any question asked would
    // therefore stop the command it came from.
    void noQuestionWhenNothingWouldBeLost() {
        MessageBoxAnswerer boxes(QStringList{}, Text(u"キャンセル"));
        // An empty list never saved.
        Form().tbNewFile->trigger();  // only "新規作成しますか？", answered with Cancel: no New
        QCOMPARE(boxes.Texts().size(), 1);
        QVERIFY(!Form().PairListChanged());
        // A list as it was opened.
        Write(Path("pairs.txt"), "a=1\r\nb=2\r\n");
        // A list loaded by OpenPairFile is the saved state the changed check compares against.
        Form().OpenPairFile(Name(Path("pairs.txt")));
        QVERIFY(!Form().PairListChanged());
        // Changed and changed back is not a change.
        Form().ValueListEditor1->SetValue("a", "9");
        QVERIFY(Form().PairListChanged());
        // Setting the value back makes the rows equal the opened ones again, so the list counts as
        // unchanged.
        Form().ValueListEditor1->SetValue("a", "1");
        QVERIFY(!Form().PairListChanged());
        QVERIFY(Form().close());
        // The close adds no box to the one New asked, and it writes the settings.
        QCOMPARE(boxes.Texts().size(), 1);
        QVERIFY(std::filesystem::exists(SettingsPath()));
    }

    // Setting "b" adds a row to the opened list, so a close must ask. Cancel keeps the window.
    void anOpenedListThatChangedAsks() {
        Write(Path("pairs.txt"), "a=1\r\n");
        Form().OpenPairFile(Name(Path("pairs.txt")));
        Form().ValueListEditor1->SetValue("b", "2");
        MessageBoxAnswerer boxes({Text(u"キャンセル")});
        QVERIFY(!Form().close());
        QCOMPARE(boxes.Texts().size(), 1);
        // The save starts at the file the list came from.
        MessageBoxAnswerer again({kYes, kYes});  // save, and replace the file
        FileDialogAnswerer dialogs({TFileDialogAnswer{Path("pairs.txt"), 1}});
        QVERIFY(Form().close());
        QCOMPARE(again.Texts().size(), 2);
        QCOMPARE(dialogs.Starts(), std::vector<std::string>{Name(Path("pairs.txt"))});
        // The whole grid is written over the file it came from, the added row included.
        QCOMPARE(Bytes(Path("pairs.txt")), std::string("a=1\r\nb=2\r\n"));
    }

    // At log-off the desktop asks for the data first; the close that follows asks nothing, and the
    // settings are written as at any close.
    void theSessionEndAsksNothing() {
        Form().ValueListEditor1->SetStrings({"typed=1"});
        MessageBoxAnswerer boxes(QStringList{}, Text(u"キャンセル"));
        FileDialogAnswerer dialogs;
        // The session commit writes the settings on its own. Removing them afterwards shows the
        // following close writes them again.
        Form().CommitSessionData();
        QVERIFY(std::filesystem::exists(SettingsPath()));
        RemoveSettings();
        QVERIFY(Form().close());
        // Cancel is the default answer, so any box shown would have stopped the close; none is
        // shown and no dialog opens.
        QVERIFY(boxes.Texts().isEmpty());
        QVERIFY(dialogs.Showings().empty());
        QVERIFY(std::filesystem::exists(SettingsPath()));
    }

    // The fresh form has no recent files, so the settings written at close carry no PairFiles
    // entry at all.
    void noRecentFilesLeaveTheSettingsFileAsItWas() {
        Form().close();
        const std::optional<std::string> written = ReadWholeFile(SettingsPath());
        QVERIFY(written.has_value());
        QVERIFY(written->find("PairFiles") == std::string::npos);
    }
};

// QTEST_MAIN makes a full application object, which the shown form, its dialogs and its boxes
// need.
QTEST_MAIN(PairFilesTest)
#include "PairFilesTest.moc"
