// The window's command line: what it asks for, and the file it names, opened as the Open command
// opens a chosen file, with the same box when that fails.

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "app/Application.h"
#include "app/Form1.h"
#include "qtplatform/Editor.h"
#include "qtplatform/FileDialogs.h"
#include "qtplatform/MessageBoxes.h"
#include "tests/support/Dialogs.h"
#include "tests/support/QtTestText.h"
#include "textutil/CodePage.h"

using namespace kotobane;

namespace {

using testsupport::MessageBoxAnswerer;
using testsupport::Name;
using testsupport::Text;

}  // namespace

// One temporary folder serves every case and is made the current folder, so relative names on the
// command line resolve inside it.
class StartFileTest : public QObject {
    Q_OBJECT

    QTemporaryDir FDir;
    // The folder current before the cases run; cleanupTestCase makes it current again.
    QString FStartFolder;

private slots:
    // The title is set in CP932. It is what the failure box's caption and the window title are
    // checked against.
    void initTestCase() {
        QVERIFY(FDir.isValid());
        SetApplicationTitle(Cp932FromUnicode(u"テキスト書換ツール Kotobane"));
        FStartFolder = QDir::currentPath();
        // Relative names on the command line are taken from the folder the program starts in.
        QVERIFY(QDir::setCurrent(FDir.path()));
    }
    void cleanupTestCase() { QDir::setCurrent(FStartFolder); }

    // "--" ends the options, so the names after it are files even if they start with a dash. "-"
    // alone is a name. An unknown option, a second file or an empty name sets Error and leaves
    // File empty.
    void arguments_data() {
        QTest::addColumn<QStringList>("line");
        QTest::addColumn<bool>("version");
        QTest::addColumn<bool>("help");
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("error");
        QTest::newRow("nothing") << QStringList{} << false << false << "" << false;
        QTest::newRow("a file") << QStringList{"a.html"} << false << false << "a.html" << false;
        QTest::newRow("a Japanese name")
            << QStringList{Text(u"見本.txt")} << false << false << Text(u"見本.txt") << false;
        QTest::newRow("version") << QStringList{"--version"} << true << false << "" << false;
        QTest::newRow("help") << QStringList{"--help"} << false << true << "" << false;
        QTest::newRow("short help") << QStringList{"-h"} << false << true << "" << false;
        QTest::newRow("a dash name after --")
            << QStringList{"--", "-x.txt"} << false << false << "-x.txt" << false;
        QTest::newRow("--version after -- is a name")
            << QStringList{"--", "--version"} << false << false << "--version" << false;
        QTest::newRow("standard input is a name") << QStringList{"-"} << false << false << "-" << false;
        QTest::newRow("unknown option") << QStringList{"--bogus", "a.txt"} << false << false << "" << true;
        QTest::newRow("two files") << QStringList{"a.txt", "b.txt"} << false << false << "" << true;
        QTest::newRow("an empty name") << QStringList{""} << false << false << "" << true;
    }
    // Each argument goes through Name into the byte string the parser receives, and the parsed
    // File is compared the same way.
    void arguments() {
        QFETCH(QStringList, line);
        std::vector<std::string> arguments;
        for (const QString& argument : line) arguments.push_back(Name(argument));
        const WindowArguments parsed = ParseWindowArguments(arguments);
        QTEST(parsed.Version, "version");
        QTEST(parsed.Help, "help");
        QFETCH(QString, file);
        QCOMPARE(parsed.File, Name(file));
        QTEST(!parsed.Error.empty(), "error");
    }

    // The file opens into the before-editor and becomes the save target, under its whole path, as
    // the open dialog would give it; the before page shows.
    void opensTheFile_data() {
        // The "in a folder" row makes mkpath create "sub". For the other rows,
        // QFileInfo(name).path() is ".", which already exists.
        QTest::addColumn<QString>("name");
        QTest::newRow("plain") << QStringLiteral("page.html");
        QTest::newRow("Japanese") << Text(u"見本　テンプレート.html");
        QTest::newRow("in a folder") << QStringLiteral("sub/page.css");
    }
    void opensTheFile() {
        QFETCH(QString, name);
        // CP932 bytes, compared with the editor's text byte for byte, so opening must keep them
        // unchanged.
        const std::string bytes = Cp932FromUnicode(u"<p>{$見出し}</p>\r\n");
        QVERIFY(QDir(FDir.path()).mkpath(QFileInfo(name).path()));
        {
            QFile file(FDir.filePath(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(bytes.data(), static_cast<qint64>(bytes.size()));
        }
        TForm1 form;
        // Starting on the after page shows that opening switches to the before page.
        form.PageControl1->setCurrentWidget(form.tsAfterRewrite);
        MessageBoxAnswerer boxes;
        OpenStartFile(form, Name(name));
        QCOMPARE(boxes.Seen().size(), 0);
        QCOMPARE(form.edBeforeRewrite->GetText(), bytes);
        // Both dialogs must hold the absolute path, resolved against the current folder, although
        // a relative name was passed.
        const std::string whole = Name(QFileInfo(FDir.filePath(name)).absoluteFilePath());
        QCOMPARE(form.SaveDialog1->FileName(), whole);
        QCOMPARE(form.OpenDialog1->FileName(), whole);
        QVERIFY(form.windowTitle().startsWith(Text(u"テキスト書換ツール - Kotobane ")));
        QCOMPARE(form.PageControl1->currentWidget(), form.TabSheet1);
    }

    // A file that cannot be opened ends in the Open command's box; the window goes on, empty.
    void aFileThatCannotBeOpenedIsReported() {
        // A missing file must produce exactly one box, leave the editor empty and the save name
        // unset, and keep the title without a file part.
        TForm1 form;
        MessageBoxAnswerer boxes;
        const QString missing = Text(u"ありません.txt");
        OpenStartFile(form, Name(missing));
        QCOMPARE(boxes.Seen().size(), 1);
        QCOMPARE(boxes.Seen()[0][0], Text(u"テキスト書換ツール Kotobane"));
        const QString whole = QFileInfo(FDir.filePath(missing)).absoluteFilePath();
        QVERIFY2(boxes.Seen()[0][1].startsWith(Text(u"ファイル \"") + whole + Text(u"\" は開けません。")),
                 qPrintable(boxes.Seen()[0][1]));
        QVERIFY(form.edBeforeRewrite->GetText().empty());
        QCOMPARE(form.windowTitle(), Text(u"テキスト書換ツール - Kotobane"));
        QVERIFY(form.SaveDialog1->FileName().empty());
    }
};

QTEST_MAIN(StartFileTest)
#include "StartFileTest.moc"
