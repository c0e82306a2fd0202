// The main window's layout over a restart: restored from the settings file
// beside the program (here the test program) before the window is shown,
// written when the window closes.

#include <QApplication>
#include <QDebug>
#include <QDir>
#include <QGuiApplication>
#include <QScreen>
#include <QSplitter>
#include <QtTest>
#include <filesystem>
#include <string>

#include "app/Form1.h"
#include "qtplatform/ValueListEditor.h"
#include "settings/RunningFolder.h"
#include "settings/ZTIniFile.h"
#include "textutil/FileIo.h"
#include "textutil/TaggedText.h"

using namespace kotobane;

namespace {

// Every test reads and writes the settings file at this one path, derived from the running
// program's path, so init and cleanup both clear it and no test sees another test's file.
std::string SettingsPath() {
    return SettingsFileNameFor(NativeProgramFilePath());
}

// The list editor's width goes in as a tagged block named by the component and "_Props_", with the
// number as its text.
std::string WidthRecord(int width) {
    return MakeTaggedBlock("ValueListEditor1.width\t_Props_\t", std::to_string(width));
}

// A settings file as the program writes it.
std::string SettingsFile(const std::string& position, int width) {
    // For example, SettingsFile("100\t60\t640\t420", 250) gives "Form1.Pos=" with left 100, top
    // 60, width 640 and height 420, then the dividers, the width block holding 250, and the
    // closing component divider.
    return "Form1.Pos=" + position + KeyValuesDivider + MultiLineDivider + WidthRecord(width) +
           ComponentDivider;
}

// remove_all takes the error code instead of throwing, so a missing file is no failure; it also
// removes the folder that ClosesWhenTheFileCannotBeWritten puts in the file's place.
void RemoveSettings() {
    std::error_code error;
    std::filesystem::remove_all(SettingsPath(), error);
}

}  // namespace

class TestPersistence : public QObject {
    Q_OBJECT

private slots:
    void init() { RemoveSettings(); }
    void cleanup() { RemoveSettings(); }

    // With no settings file, RestoreSettings must leave the window at its designed bounds and the
    // list at its designed width.
    void FirstStartKeepsTheDesign() {
        TForm1 form;
        const QRect designed = form.geometry();
        form.RestoreSettings();
        QCOMPARE(form.geometry(), designed);
        // The key column is half the list's width: 306 / 2 = 153.
        QCOMPARE(form.ValueListEditor1->Width(), 306);
        QCOMPARE(form.ValueListEditor1->DefaultColWidth(), 153);
    }

    // The position holds left, top, width and height, split by tabs; the key column is half the
    // width, rounded down, so 250 gives 125 and 301 gives 150.
    void RestoresBoundsAndWidth_data() {
        QTest::addColumn<QString>("position");
        QTest::addColumn<int>("width");
        QTest::addColumn<QRect>("bounds");
        QTest::addColumn<int>("keyColumn");
        QTest::newRow("whole entry") << "100\t60\t640\t420" << 250 << QRect(100, 60, 640, 420) << 125;
        QTest::newRow("odd width") << "100\t60\t640\t420" << 301 << QRect(100, 60, 640, 420) << 150;
        // With only left and top given, the window keeps its designed size of 868 by 486.
        QTest::newRow("left and top only") << "10\t20" << 250 << QRect(10, 20, 868, 486) << 125;
        // A left that is no number comes back as 0, and the other three numbers are still read.
        QTest::newRow("malformed left") << "x\t20\t600\t400" << 250 << QRect(0, 20, 600, 400) << 125;
    }

    void RestoresBoundsAndWidth() {
        QFETCH(QString, position);
        QFETCH(int, width);
        QFETCH(QRect, bounds);
        QFETCH(int, keyColumn);
        // The test stops here if the file cannot be written, so a later mismatch always means the
        // restore itself went wrong.
        QVERIFY(SaveTextFile(SettingsPath(), SettingsFile(position.toStdString(), width)));
        TForm1 form;
        form.RestoreSettings();
        QCOMPARE(form.geometry(), bounds);
        QCOMPARE(form.ValueListEditor1->Width(), width);
        QCOMPARE(form.ValueListEditor1->DefaultColWidth(), keyColumn);
    }

    // The inner block ends the form's life right after its close, so the file is read only once
    // the close has written it.
    void CloseWritesTheLayout() {
        QVERIFY(SaveTextFile(SettingsPath(), SettingsFile("100\t60\t640\t420", 250)));
        {
            TForm1 form;
            form.RestoreSettings();
            form.show();
            QVERIFY(QTest::qWaitForWindowExposed(&form));
            form.setGeometry(30, 40, 700, 450);
            form.ValueListEditor1->SetWidth(260);
            QCOMPARE(form.ValueListEditor1->Width(), 260);
            // close returns true, so nothing holds the window open, and the layout is written at
            // this point.
            QVERIFY(form.close());
        }
        // The file as written ends in a CR LF after the final component divider.
        const std::string expected = SettingsFile("30\t40\t700\t450", 260) + "\r\n";
        QCOMPARE(QString::fromStdString(ReadWholeFile(SettingsPath()).value_or("")),
                 QString::fromStdString(expected));

        // The next start comes back as the window was left.
        TForm1 again;
        again.RestoreSettings();
        QCOMPARE(again.geometry(), QRect(30, 40, 700, 450));
        // 260 / 2 = 130: the key column follows the width that the close saved.
        QCOMPARE(again.ValueListEditor1->DefaultColWidth(), 130);
    }

    // A maximised window must record its normal bounds rather than the maximised ones, so the next
    // start is not pinned to the whole screen.
    void MaximisedWindowKeepsItsNormalBounds() {
        QVERIFY(SaveTextFile(SettingsPath(), SettingsFile("50\t40\t600\t400", 250)));
        TForm1 form;
        form.RestoreSettings();
        form.showMaximized();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        // QTRY_VERIFY waits for the maximised state, because the window system may apply it a
        // little after showMaximized returns.
        QTRY_VERIFY(form.isMaximized());
        QVERIFY(form.close());
        // The file is read back through TZTIniFile, so only the Form1.Pos entry is compared, not
        // the whole file.
        TZTIniFile store(SettingsPath());
        QVERIFY(store.LoadFromFile());
        QCOMPARE(QString::fromStdString(store.ReadString("Form1.Pos")), QString("50\t40\t600\t400"));
    }

    // Numbers from a damaged or hostile file: the window comes back on the screen, no larger than it,
    // the pages keep room beside the pair list, and what the close writes brings the same layout back.
    void HostileNumbersStayOnTheScreen_data() {
        // Both columns are strings, so numbers at the limits of int, and below them, go into the
        // file exactly as written.
        QTest::addColumn<QString>("position");
        QTest::addColumn<QString>("width");
        QTest::newRow("list width at the limit") << "100\t60\t640\t420"
                                                 << "2147483647";
        QTest::newRow("list width at the negative limit") << "100\t60\t640\t420"
                                                          << "-2147483648";
        QTest::newRow("left near the limit") << "2147483000\t10\t640\t420"
                                             << "250";
        QTest::newRow("size at the limit") << "0\t0\t2147483647\t2147483647"
                                           << "250";
        QTest::newRow("everything at the negative limit")
            << "-2147483648\t-2147483648\t-2147483648\t-2147483648"
            << "-2147483648";
    }

    void HostileNumbersStayOnTheScreen() {
        QFETCH(QString, position);
        QFETCH(QString, width);
        // The file is built by hand here, because the width is given as text and not as an int.
        const std::string file = "Form1.Pos=" + position.toStdString() + KeyValuesDivider + MultiLineDivider +
                                 MakeTaggedBlock("ValueListEditor1.width\t_Props_\t", width.toStdString()) +
                                 ComponentDivider;
        QVERIFY(SaveTextFile(SettingsPath(), file));
        // availableGeometry leaves out the parts of the screen that the desktop keeps for itself,
        // such as panels.
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        QRect restored;
        int listWidth = 0;
        {
            TForm1 form;
            form.RestoreSettings();
            restored = form.geometry();
            QVERIFY2(screen.contains(restored.center()), qPrintable(QDebug::toString(restored)));
            // The window may be wider than the screen only when its minimum size hint is wider
            // still, because it cannot shrink below that.
            QVERIFY(restored.width() <= std::max(screen.width(), form.minimumSizeHint().width()));
            QVERIFY(restored.height() <= std::max(screen.height(), form.minimumSizeHint().height()));
            form.show();
            QVERIFY(QTest::qWaitForWindowExposed(&form));
            // The pages are not pushed out of the window by the list.
            QVERIFY(form.PageControl1->width() >= form.PageControl1->minimumSizeHint().width());
            // The list, the splitter's handle and the pages together must fit in the splitter, so
            // an oversized list width cannot push the pages out.
            QVERIFY(form.ValueListEditor1->Width() + form.Splitter1->handleWidth() +
                        form.PageControl1->width() <=
                    form.Splitter1->width());
            // Both values are taken after show, because that is the layout the close writes and
            // the next start must match.
            listWidth = form.ValueListEditor1->Width();
            restored = form.geometry();
            QVERIFY(form.close());
        }
        // The next start comes back the same: nothing hostile was written back.
        TForm1 again;
        again.RestoreSettings();
        again.show();
        QVERIFY(QTest::qWaitForWindowExposed(&again));
        // The second start must give exactly these bounds and this width, which shows that only
        // the corrected numbers were written back.
        QCOMPARE(again.geometry(), restored);
        QCOMPARE(again.ValueListEditor1->Width(), listWidth);
    }

    // Closing must still succeed and hide the window when the settings cannot be saved; the folder
    // stays in place untouched.
    void ClosesWhenTheFileCannotBeWritten() {
        // A folder in the settings file's place cannot be replaced by a file.
        QVERIFY(QDir().mkpath(QString::fromStdString(SettingsPath())));
        TForm1 form;
        form.RestoreSettings();
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QVERIFY(form.close());
        QVERIFY(!form.isVisible());
        QVERIFY(std::filesystem::is_directory(SettingsPath()));
    }
};

QTEST_MAIN(TestPersistence)
#include "PersistenceTest.moc"
