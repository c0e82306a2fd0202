// The window's file commands driven as a user drives them: the dialogs and the boxes are answered
// from here, files are made in a temporary folder and read back byte for byte.

#include <sys/stat.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QMessageBox>
#include <QMimeData>
#include <QMimeDatabase>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <clocale>
#include <deque>
#include <memory>

#include "app/Form1.h"
#include "qtplatform/Editor.h"
#include "qtplatform/FileDialogs.h"
#include "qtplatform/MessageBoxes.h"
#include "qtplatform/ValueListEditor.h"
#include "settings/QtText.h"
#include "tests/support/Dialogs.h"
#include "tests/support/QtTestText.h"
#include "textutil/CodePage.h"

using namespace kotobane;

namespace {

using testsupport::Bytes;
using testsupport::FileDialogAnswerer;
using testsupport::MessageBoxAnswerer;
using testsupport::Name;
using testsupport::Text;
using testsupport::Write;

// Button labels handed to MessageBoxAnswerer as answers. The data rows also pass the plain word
// "Close" for a box that is shut without pressing either button.
const QString kYes = Text(u"はい(&Y)");
const QString kNo = Text(u"いいえ(&N)");
// The window title when no file is the target. Tests compare windowTitle() with it to show that a
// failed or refused open or save left no file named in the caption.
const QString kPlainCaption = Text(u"テキスト書換ツール - Kotobane");
// The filter string both dialogs should hold: label|pattern pairs, five entries in all.
// theDialogsAsDesigned checks that NameFilters() splits it into 5, and
// theSystemDialogShowsTheFilterAndTheFile checks the five labels one by one.
const QString kFilter = Text(
    u"テキストファイル(*.txt)|*.txt|データファイル(*.dat)|*.dat|HTMLファイル(*.html)|*.html|"
    u"CSSファイル(*.css)|*.css|すべてのファイル(*.*)|*.*");
// The start of the question a drop asks about an unusual extension. dropRules builds the full
// expected text by adding the dropped path and a closing "]".
const QString kAskExtension =
    Text(u"読み込みファイルの拡張子は、.datか.txtか.htmlか.cssが推奨ですが継続しますか？\r\n\r\n[");
// The one box shown when more than one file is dropped at once.
const QString kOnlyOne = Text(u"ファイルは１つだけドロップしてください");

// The system's reason for a failure in the language of the messages the test runs under.
QString Reason(const char* english, std::u16string_view japanese) {
    // setlocale with nullptr only reads the current LC_MESSAGES locale. Under "ja_JP.UTF-8" the
    // expected reason is the Japanese text; under "C" or an English locale it is the English one,
    // matching what the system reports for the same error.
    return QByteArray(std::setlocale(LC_MESSAGES, nullptr)).startsWith("ja") ? Text(japanese)
                                                                             : QString::fromLatin1(english);
}

QString CaptionFor(const QString& file, const QString& folderPart) {
    // For example, CaptionFor("in.txt", "/tmp/x/") gives kPlainCaption + "  [in.txt] - /tmp/x/",
    // with two spaces before the bracket. The caller passes folderPart with its trailing slash
    // already on it.
    return kPlainCaption + QStringLiteral("  [") + file + QStringLiteral("] - ") + folderPart;
}

TFileDialogAnswer Pick(const QString& path, int filterIndex = 0) {
    // The answer a FileDialogAnswerer gives for one showing of a dialog: the chosen path and the
    // filter entry picked with it.
    return TFileDialogAnswer{path, filterIndex};
}

void Settle() {
    // Three passes let events posted while earlier ones are being handled run too, so a command's
    // follow-up work has finished before the checks.
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
}

// Drops the URLs on the window as the desktop would; true when the window took the drag.
bool Drop(TForm1& form, const QList<QUrl>& urls) {
    // The drag carries file URLs, the same form a desktop drag of files uses.
    QMimeData mime;
    mime.setUrls(urls);
    QDragEnterEvent enter(QPoint(100, 100), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&form, &enter);
    // A refused enter sends no drop, as on a desktop. onlyLocalFilesAreTaken relies on this path
    // returning false.
    if (!enter.isAccepted()) return false;
    QDropEvent drop(QPointF(100, 100), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&form, &drop);
    // Whatever the drop starts, such as a box, a load or a caption change, has run before the
    // caller checks.
    Settle();
    // Only the drop event's own acceptance is reported. The enter was already known to be
    // accepted.
    return drop.isAccepted();
}

QList<QUrl> Files(const QStringList& paths) {
    // Turns local paths into file: URLs, the form Drop sends.
    QList<QUrl> urls;
    for (const QString& path : paths) urls << QUrl::fromLocalFile(path);
    return urls;
}

}  // namespace

// Each test slot gets a new window and a new temporary folder from init(). Both are torn down in
// cleanup(), so no file, name or answer carries over between tests.
class FilesTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TForm1> FForm;
    // Recreated for every test. Resetting it in cleanup() deletes the files the test made, which
    // is why aFileThatCannotBeWritten restores folder permissions before that happens.
    std::unique_ptr<QTemporaryDir> FDir;

    TForm1& Form() { return *FForm; }
    // A path inside the current test's temporary folder. The file need not exist.
    QString Path(const QString& name) const { return FDir->filePath(name); }

    // A state to be kept or cleared: pairs, both texts, an opened file, the after page showing.
    void FillWindow(const QString& opened) {
        // The file is written first because OpenTextFile reads it. "before\r\n" is the text later
        // checks expect in the before-editor when nothing was cleared.
        Write(opened, "before\r\n");
        Form().OpenTextFile(Name(opened));
        // Pairs and the after-text are set after the open, because opening loads only the
        // before-editor (openLoadsTheBeforeEditorOnly) and would otherwise have nothing to leave
        // alone.
        Form().ValueListEditor1->SetStrings({"a=b", "c=d"});
        Form().edAfterRewrite->SetText("after");
        // The after page is chosen last: opening switches to TabSheet1, so selecting it earlier
        // would be undone.
        Form().PageControl1->setCurrentWidget(Form().tsAfterRewrite);
    }

private slots:
    void initTestCase() {
        // Set once for the whole run, before any test builds a window. kPlainCaption is the
        // caption expected from this title.
        SetApplicationTitle(Cp932FromUnicode(u"テキスト書換ツール Kotobane"));
        // Run under a Japanese locale, the system's reasons must be Japanese: a locale that is not
        // installed would quietly give the C locale's.
        if (qgetenv("LC_ALL").startsWith("ja"))
            QVERIFY2(QByteArray(std::setlocale(LC_MESSAGES, nullptr)).startsWith("ja"),
                     "ja_JP.UTF-8 is not installed; tools/install-deps.sh generates it");
    }

    void init() {
        // A fresh folder per test keeps the dialog listings and the "only one file left" checks
        // free of files from earlier tests.
        FDir = std::make_unique<QTemporaryDir>();
        QVERIFY(FDir->isValid());
        FForm = std::make_unique<TForm1>();
        FForm->show();
        // The window must be exposed before drops, key clicks and dialogs parented to it are
        // tried.
        QVERIFY(QTest::qWaitForWindowExposed(FForm.get()));
    }
    void cleanup() {
        // The window goes first, while the folder holding its files still exists. Both hooks are
        // then cleared, so no answer installed during this test reaches the next.
        FForm.reset();
        FDir.reset();
        SetMessageBoxHook(nullptr);
        TFileDialog::SetHook(nullptr);
    }

    // FilterIndex is 1-based: 1 is the first entry (text files), as
    // theSystemDialogShowsTheFilterAndTheFile shows when 4 selects the CSS entry.
    void theDialogsAsDesigned() {
        for (TFileDialog* dialog :
             std::initializer_list<TFileDialog*>{Form().OpenDialog1, Form().SaveDialog1}) {
            QCOMPARE(dialog->Filter(), kFilter);
            QCOMPARE(dialog->NameFilters().size(), 5);
            QCOMPARE(dialog->FilterIndex(), 1);
            QCOMPARE(dialog->DefaultExt(), QStringLiteral("txt"));
            QVERIFY((dialog->Options() & ofHideReadOnly) != 0);
            QVERIFY(dialog->FileName().empty());
        }
        QVERIFY((Form().OpenDialog1->Options() & ofFileMustExist) != 0);
        QVERIFY((Form().SaveDialog1->Options() & ofOverwritePrompt) != 0);
        QVERIFY(Form().acceptDrops());
    }

    void captionForms_data() {
        // Each row opens a file under a folder with placeholders; the caption is expected to show
        // the program's folder replaced by the marker below, and any other folder in full.
        QTest::addColumn<QString>("folder");  // "<program>" stands for the program's folder
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("shownFolder");  // "<temp>" stands for the temporary folder
        // The caption shows this marker, followed by the rest of the path, in place of the
        // program's folder.
        const QString marker = QStringLiteral("<RunningFolder>/");
        QTest::newRow("in a subfolder of the program's folder")
            << "<program>/files-caption-test/data"
            << "a.txt" << marker + "files-caption-test/data/";
        QTest::newRow("beside the program") << "<program>"
                                            << "files-caption-test.txt" << marker;
        QTest::newRow("another folder") << "<temp>/data"
                                        << "a.txt"
                                        << "<temp>/data/";
        // A folder that differs from the program's only in letter case is not treated as the
        // program's folder: it is shown in full.
        QTest::newRow("the program's folder in another letter case") << "<PROGRAM>/files-caption-test"
                                                                     << "a.txt"
                                                                     << "<PROGRAM>/files-caption-test/";
        QTest::newRow("a Japanese name")
            << Text(u"<temp>/資料") << Text(u"ソース表示.txt") << Text(u"<temp>/資料/");
        QTest::newRow("no extension") << "<temp>"
                                      << "README"
                                      << "<temp>/";
    }

    void captionForms() {
        QFETCH(QString, folder);
        QFETCH(QString, file);
        QFETCH(QString, shownFolder);
        const QString program = QCoreApplication::applicationDirPath();
        QFileInfo programInfo(program);
        // The program's folder name in other case. For example, "build" becomes "BUILD". If the
        // upper-case form equals the name, the lower-case form is tried. A name such as "123"
        // stays the same both ways, so the test is skipped.
        QString otherCase = programInfo.fileName().toUpper();
        if (otherCase == programInfo.fileName()) otherCase = programInfo.fileName().toLower();
        if (otherCase == programInfo.fileName()) QSKIP("the program's folder name has no letters");
        const QString programOtherCase = programInfo.dir().filePath(otherCase);
        // Records whether this test will create the other-case folder, so only a folder it made is
        // removed afterwards.
        const bool madeOtherCase =
            folder.startsWith(QLatin1String("<PROGRAM>")) && !QFileInfo::exists(programOtherCase);
        const auto expand = [&](QString text) {
            // QString::replace is case-sensitive by default, so "<program>" and "<PROGRAM>" do not
            // replace each other's matches.
            return text.replace(QLatin1String("<program>"), program)
                .replace(QLatin1String("<PROGRAM>"), programOtherCase)
                .replace(QLatin1String("<temp>"), FDir->path());
        };
        const QString dir = expand(folder);
        QVERIFY(QDir().mkpath(dir));
        const QString path = QDir(dir).filePath(file);
        Write(path, "text");
        MessageBoxAnswerer boxes;
        Form().OpenTextFile(Name(path));
        // The caption is read before the cleanup below, and compared only after it. A failing
        // QCOMPARE returns at once, and doing the cleanup first keeps the program's folder clear
        // of test files either way.
        const QString caption = Form().windowTitle();
        QFile::remove(path);
        // rmpath removes "data" and then "files-caption-test" when they are empty. It stops at the
        // program's folder, which is not empty.
        QDir(program).rmpath(QStringLiteral("files-caption-test/data"));
        if (madeOtherCase) QDir(programOtherCase).removeRecursively();
        QCOMPARE(caption, CaptionFor(file, expand(shownFolder)));
        QVERIFY(boxes.Texts().isEmpty());
    }

    void newFile_data() {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("cleared");
        QTest::newRow("Yes") << kYes << true;
        QTest::newRow("No") << kNo << false;
        // "Close" answers the question without Yes or No.
        QTest::newRow("closed") << "Close" << false;
    }

    void newFile() {
        QFETCH(QString, answer);
        QFETCH(bool, cleared);
        const QString opened = Path("a.txt");
        FillWindow(opened);
        const QString caption = Form().windowTitle();
        // The pair list typed here was never saved: once New goes on it asks about it, and No drops it.
        MessageBoxAnswerer boxes({answer, kNo});
        Form().tbNewFile->trigger();
        QCOMPARE(boxes.Texts().value(0), Text(u"新規作成しますか？"));
        // A No or a closed box stops New after its first question, with the window untouched.
        QCOMPARE(boxes.Texts().size(), cleared ? 2 : 1);
        if (cleared) {
            QVERIFY(Form().ValueListEditor1->Strings().empty());
            QCOMPARE(Form().edBeforeRewrite->GetText(), std::string());
            QCOMPARE(Form().edAfterRewrite->GetText(), std::string());
            QCOMPARE(Form().windowTitle(), kPlainCaption);
            // On Yes both dialogs forget the file, so a later Save asks for a name again.
            QVERIFY(Form().OpenDialog1->FileName().empty());
            QVERIFY(Form().SaveDialog1->FileName().empty());
        } else {
            QCOMPARE(Form().ValueListEditor1->Strings(), (std::vector<std::string>{"a=b", "c=d"}));
            QCOMPARE(Form().edBeforeRewrite->GetText(), std::string("before\r\n"));
            QCOMPARE(Form().edAfterRewrite->GetText(), std::string("after"));
            QCOMPARE(Form().windowTitle(), caption);
            QCOMPARE(Form().OpenDialog1->FileName(), Name(opened));
            QCOMPARE(Form().SaveDialog1->FileName(), Name(opened));
        }
        // New leaves the page alone.
        QCOMPARE(Form().PageControl1->currentWidget(), Form().tsAfterRewrite);
    }

    void openLoadsTheBeforeEditorOnly() {
        const QString path = Path("in.txt");
        Write(path, "one\ntwo\r\n");
        Form().ValueListEditor1->SetStrings({"x=y"});
        Form().edAfterRewrite->SetText("kept");
        Form().PageControl1->setCurrentWidget(Form().tsAfterRewrite);
        FileDialogAnswerer dialogs({Pick(path)});
        Form().tbOpenFile->trigger();
        // The lone LF of the file comes back as CR LF in the editor; the existing CR LF stays as
        // it is.
        QCOMPARE(Form().edBeforeRewrite->GetText(), std::string("one\r\ntwo\r\n"));
        QCOMPARE(Form().edAfterRewrite->GetText(), std::string("kept"));
        QCOMPARE(Form().ValueListEditor1->Strings(), std::vector<std::string>{"x=y"});
        QCOMPARE(Form().OpenDialog1->FileName(), Name(path));
        QCOMPARE(Form().SaveDialog1->FileName(), Name(path));
        // Opening switches to the before page even though the after page was showing.
        QCOMPARE(Form().PageControl1->currentWidget(), Form().TabSheet1);
        // The caption's folder part is the temporary folder with a trailing slash, since the file
        // lies outside the program's folder.
        QCOMPARE(Form().windowTitle(), CaptionFor("in.txt", FDir->path() + "/"));
        QCOMPARE(dialogs.Showings().size(), 1u);
        QCOMPARE(dialogs.Showings()[0].Kind, TFileDialog::Kind::Open);
    }

    void openCancelledChangesNothing() {
        FillWindow(Path("a.txt"));
        const QString caption = Form().windowTitle();
        // An answerer with no answers cancels every showing.
        FileDialogAnswerer dialogs;  // cancels
        Form().tbOpenFile->trigger();
        QCOMPARE(dialogs.Showings().size(), 1u);
        QCOMPARE(Form().edBeforeRewrite->GetText(), std::string("before\r\n"));
        QCOMPARE(Form().OpenDialog1->FileName(), Name(Path("a.txt")));
        QCOMPARE(Form().windowTitle(), caption);
        QCOMPARE(Form().PageControl1->currentWidget(), Form().tsAfterRewrite);
    }

    void theOpenDialogStartsAtTheLastFileAndKeepsThePickedFilter() {
        const QString first = Path("first.dat");
        const QString second = Path("second.txt");
        Write(first, "1");
        Write(second, "2");
        // The first showing picks entry 2 (data files). The second showing should then start at
        // that first file with entry 2 still selected.
        FileDialogAnswerer dialogs({Pick(first, 2), Pick(second)});
        Form().tbOpenFile->trigger();
        Form().tbOpenFile->trigger();
        QCOMPARE(dialogs.Showings().size(), 2u);
        QCOMPARE(dialogs.Showings()[0].FileName, std::string());
        // Before any open, the dialog starts with no file and the designed entry 1.
        QCOMPARE(dialogs.Showings()[0].FilterIndex, 1);
        QCOMPARE(dialogs.Showings()[1].FileName, Name(first));
        QCOMPARE(dialogs.Showings()[1].FilterIndex, 2);
        // The save dialog keeps its own filter entry.
        QCOMPARE(Form().SaveDialog1->FilterIndex(), 1);
        // The second open's contents replace the first's.
        QCOMPARE(Form().edBeforeRewrite->GetText(), std::string("2"));
    }

    void theOpenDialogRefusesAMissingFile() {
        const QString missing = Path("missing.txt");
        // The open dialog refuses a missing file with a box and shows again with the typed name;
        // the answerer has no second answer, so that showing is cancelled.
        FileDialogAnswerer dialogs({Pick(missing)});  // then cancelled
        MessageBoxAnswerer boxes;
        Form().tbOpenFile->trigger();
        QCOMPARE(dialogs.Showings().size(), 2u);
        QCOMPARE(dialogs.Showings()[1].FileName, Name(missing));
        QCOMPARE(boxes.Texts().size(), 1);
        QVERIFY(boxes.Texts()[0].startsWith(missing));
        QVERIFY(boxes.Texts()[0].contains(Text(u"ファイルが見つかりません")));
        // The refused name is not kept, and no file becomes the target.
        QVERIFY(Form().OpenDialog1->FileName().empty());
        QCOMPARE(Form().windowTitle(), kPlainCaption);
    }

    void theOpenDialogAddsTheDefaultExtension() {
        const QString path = Path("notes.txt");
        Write(path, "notes");
        // "notes" does not exist, so the default extension is added and "notes.txt" is the file
        // opened.
        FileDialogAnswerer dialogs({Pick(Path("notes"))});
        Form().tbOpenFile->trigger();
        QCOMPARE(Form().OpenDialog1->FileName(), Name(path));
        QCOMPARE(Form().edBeforeRewrite->GetText(), std::string("notes"));
    }

    // A name that exists is taken as typed by the open dialog; the default extension goes only to a
    // name that does not exist (and always to a name typed in the save dialog).
    void theDefaultExtensionOnlyForNamesThatDoNotExist_data() {
        QTest::addColumn<bool>("open");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("chosen");
        QTest::newRow("open: a file without extension") << true << "README"
                                                        << "README";
        QTest::newRow("open: no such name") << true << "notes"
                                            << "notes.txt";
        // "docs" names a folder, not a file, so it counts as a name that does not exist and gets
        // ".txt".
        QTest::newRow("open: a folder of that name") << true << "docs"
                                                     << "docs.txt";
        QTest::newRow("open: with its extension") << true << "notes.txt"
                                                  << "notes.txt";
        // The save dialog adds the extension even to an existing name: "README" becomes
        // "README.txt".
        QTest::newRow("save: a file without extension") << false << "README"
                                                        << "README.txt";
    }

    // Execute is called directly, bypassing the window's commands. Each row must end in exactly
    // one showing with no box.
    void theDefaultExtensionOnlyForNamesThatDoNotExist() {
        QFETCH(bool, open);
        QFETCH(QString, typed);
        QFETCH(QString, chosen);
        Write(Path("README"), "read me");
        Write(Path("notes.txt"), "notes");
        Write(Path("docs.txt"), "docs");
        QVERIFY(QDir().mkdir(Path("docs")));
        FileDialogAnswerer dialogs({Pick(Path(typed))});
        MessageBoxAnswerer boxes;
        // The two dialog members are of different types. The cast gives both arms of ?: the common
        // base type TFileDialog*.
        TFileDialog* dialog = open ? static_cast<TFileDialog*>(Form().OpenDialog1) : Form().SaveDialog1;
        QVERIFY(dialog->Execute());
        QCOMPARE(dialog->FileName(), Name(Path(chosen)));
        QVERIFY(boxes.Texts().isEmpty());
        QCOMPARE(dialogs.Showings().size(), 1u);
    }

    void openAFileWithoutExtension() {
        Write(Path("README"), "read me");
        // A file with no extension opens through the dialog without the extension question that a
        // drop asks.
        FileDialogAnswerer dialogs({Pick(Path("README"))});
        MessageBoxAnswerer boxes;
        Form().tbOpenFile->trigger();
        QVERIFY(boxes.Texts().isEmpty());
        QCOMPARE(Form().edBeforeRewrite->GetText(), std::string("read me"));
        QCOMPARE(Form().SaveDialog1->FileName(), Name(Path("README")));
    }

    // Qt's dialog lists every file under "すべてのファイル(*.*)", names without a dot included, whether
    // the entry is selected at the start or picked by the user; the other entries list their kind.
    // It tells the type of a file by its name: the contents of the files in a folder are not read
    // to show it.
    void theSystemDialogListsEveryFileUnderAllFiles() {
        Write(Path("a.txt"), "a");
        Write(Path("b.css"), "b");
        Write(Path("README"), "read me");
        // The name carries no extension, so only a type read from the contents could call it a
        // PDF.
        Write(Path("page"), "%PDF-1.4\n");  // a PDF to anything that reads it; its name says nothing
        Form().OpenDialog1->SetFileName(Name(Path("a.txt")));
        // Reads the rows the dialog's file system model holds for the temporary folder, sorted.
        // The result is empty when no model is found, as with a platform dialog, and the
        // comparisons below then fail.
        const auto listed = [this](QFileDialog* dialog) {
            auto* model = dialog->findChild<QFileSystemModel*>();
            QStringList names;
            if (!model) return names;
            const QModelIndex folder = model->index(FDir->path());
            for (int row = 0; row < model->rowCount(folder); ++row)
                names << model->index(row, 0, folder).data().toString();
            names.sort();
            return names;
        };
        const QStringList every{"README", "a.txt", "b.css", "page"};
        // Entry 1 lists only *.txt, and entry 5 lists every file. Each run starts on one and
        // switches to the other.
        for (const int entry : {1, 5}) {
            Form().OpenDialog1->SetFilterIndex(entry);
            QStringList atStart, picked;
            QString pageType;
            bool native = true;
            testsupport::AnswerNextDialog<QFileDialog>([&](QFileDialog& shown) {
                QFileDialog* dialog = &shown;
                // Recorded so the test fails at the end when a platform dialog, whose list the
                // model cannot see, was shown.
                native = !dialog->testOption(QFileDialog::DontUseNativeDialog);
                const QStringList startList = entry == 5 ? every : QStringList{"a.txt"};
                (void)QTest::qWaitFor([&] { return listed(dialog) == startList; });
                atStart = listed(dialog);
                // The user picks the other entry in the list of kinds.
                if (auto* kinds = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"))) {
                    kinds->setFocus();
                    // End moves from the first entry to the last, and Home from the last back to
                    // the first.
                    QTest::keyClick(kinds, entry == 1 ? Qt::Key_End : Qt::Key_Home);
                }
                const QStringList pickedList = entry == 5 ? QStringList{"a.txt"} : every;
                (void)QTest::qWaitFor([&] { return listed(dialog) == pickedList; });
                picked = listed(dialog);
                // The type the dialog shows for a file, as its list asks for it.
                if (const QAbstractFileIconProvider* icons = dialog->iconProvider())
                    pageType = icons->type(QFileInfo(Path("page")));
                dialog->reject();
            });
            // The dialog was rejected, so Execute reports no choice.
            QVERIFY(!Form().OpenDialog1->Execute());
            if (entry == 1) {
                QVERIFY(!pageType.isEmpty());
                // A type read from the file's contents would be the PDF description. The test
                // requires a different one.
                QVERIFY2(pageType != QMimeDatabase().mimeTypeForName("application/pdf").comment(),
                         qPrintable(pageType));
            }
            QCOMPARE(atStart, entry == 5 ? every : QStringList{"a.txt"});
            QCOMPARE(picked, entry == 5 ? QStringList{"a.txt"} : every);
            QVERIFY(!native);
        }
    }

    // Without a test's answers the dialog is Qt's file dialog: it shows the five entries with the
    // selected one and starts at the dialog's file; what the user picks comes back through the rules.
    void theSystemDialogShowsTheFilterAndTheFile() {
        const QString first = Path("first.txt");
        const QString picked = Path("picked.css");
        Write(first, "1");
        Write(picked, "2");
        Form().OpenDialog1->SetFileName(Name(first));
        // Index 4 is the CSS entry, 1-based, which the dialog should show as selected.
        Form().OpenDialog1->SetFilterIndex(4);
        QStringList filters;
        QString selected;
        QStringList startsWith;
        testsupport::AnswerNextDialog<QFileDialog>([&](QFileDialog& dialog) {
            filters = dialog.nameFilters();
            selected = dialog.selectedNameFilter();
            startsWith = dialog.selectedFiles();
            // filters.value(4) is the fifth label, counted from 0: all files. That is why
            // FilterIndex reads 5 afterwards.
            dialog.selectNameFilter(filters.value(4));
            dialog.selectFile(picked);
            static_cast<QDialog&>(dialog).accept();  // as the Open button does
        });
        QVERIFY(Form().OpenDialog1->Execute());
        QCOMPARE(filters, (QStringList{Text(u"テキストファイル(*.txt)"), Text(u"データファイル(*.dat)"),
                                       Text(u"HTMLファイル(*.html)"), Text(u"CSSファイル(*.css)"),
                                       Text(u"すべてのファイル(*.*)")}));
        QCOMPARE(selected, Text(u"CSSファイル(*.css)"));
        // The dialog starts at the file set before Execute.
        QCOMPARE(startsWith, QStringList{first});
        QCOMPARE(Form().OpenDialog1->FileName(), Name(picked));
        QCOMPARE(Form().OpenDialog1->FilterIndex(), 5);
    }

    void saveWithoutATargetAsksForAName() {
        Form().edAfterRewrite->SetText("text");
        // Nothing was opened, so Save has no target and shows the save dialog, which is cancelled.
        FileDialogAnswerer dialogs;  // cancels
        MessageBoxAnswerer boxes;
        Form().tbSaveFile->trigger();
        QCOMPARE(dialogs.Showings().size(), 1u);
        QCOMPARE(dialogs.Showings()[0].Kind, TFileDialog::Kind::Save);
        QVERIFY(Form().SaveDialog1->FileName().empty());
        // No file was written to the folder.
        QVERIFY(QDir(FDir->path()).isEmpty());
        QCOMPARE(Form().windowTitle(), kPlainCaption);
        QVERIFY(boxes.Texts().isEmpty());
    }

    void saveWritesTheAfterEditorOverTheOpenedFile() {
        const QString path = Path("page.html");
        Write(path, "<p>{$name}</p>\r\n");
        FileDialogAnswerer dialogs({Pick(path)});
        Form().tbOpenFile->trigger();
        Form().edAfterRewrite->SetText("<p>Kotobane</p>\r\n");
        // The title is changed by hand, so the check below shows that Save itself rewrites the
        // caption from the target.
        Form().setWindowTitle(QStringLiteral("changed"));
        MessageBoxAnswerer boxes;
        Form().tbSaveFile->trigger();
        QVERIFY(boxes.Texts().isEmpty());
        QCOMPARE(Bytes(path), std::string("<p>Kotobane</p>\r\n"));
        QCOMPARE(Form().windowTitle(), CaptionFor("page.html", FDir->path() + "/"));
        QCOMPARE(dialogs.Showings().size(), 1u);
    }

    // Open, then Save before any rewrite: the after-editor is empty, and the template it would empty
    // is kept unless the user says Yes (the question's default is No).
    void anEmptyTextOverAFileThatHoldsSomethingAsksFirst_data() {
        QTest::addColumn<QByteArray>("file");   // "<none>": no such file
        QTest::addColumn<QByteArray>("text");   // the after-editor's text
        QTest::addColumn<QString>("answer");    // empty: no question
        QTest::addColumn<QByteArray>("saved");  // the file afterwards
        const QByteArray page("<p>{$name}</p>\r\n");
        QTest::newRow("Yes empties the file") << page << QByteArray() << kYes << QByteArray();
        QTest::newRow("No keeps the file") << page << QByteArray() << kNo << page;
        QTest::newRow("closed keeps the file") << page << QByteArray() << "Close" << page;
        // An empty file has nothing to lose, so there is no question.
        QTest::newRow("an empty file") << QByteArray() << QByteArray() << "" << QByteArray();
        QTest::newRow("no file yet") << QByteArray("<none>") << QByteArray() << "" << QByteArray();
        QTest::newRow("a text") << page << QByteArray("x") << "" << QByteArray("x");
    }

    void anEmptyTextOverAFileThatHoldsSomethingAsksFirst() {
        QFETCH(QByteArray, file);
        QFETCH(QByteArray, text);
        QFETCH(QString, answer);
        QFETCH(QByteArray, saved);
        const QString path = Path("page.html");
        // With no file yet, the save writes a new empty file and asks nothing.
        const bool exists = file != "<none>";
        if (exists) Write(path, file.toStdString());
        Form().SaveDialog1->SetFileName(Name(path));
        Form().edAfterRewrite->SetText(text.toStdString());
        QStringList texts;
        {
            // The answerer's scope closes before the checks. Its texts are copied out while it is
            // still in place.
            auto boxes = MessageBoxAnswerer::Always(answer);
            Form().tbSaveFile->trigger();
            texts = boxes.Texts();
        }
        const QString question =
            Text(u"置換後テキストが空です。ファイルの内容を消して空のファイルにしますか？\r\n\r\n[") + path +
            QStringLiteral("]");
        QCOMPARE(texts, answer.isEmpty() ? QStringList() : QStringList{question});
        QCOMPARE(QByteArray::fromStdString(Bytes(path)), saved);
        // No question or a Yes means the file was written, and the caption then names it. A
        // refusal leaves the plain caption, since SetFileName alone does not change it.
        const bool written = answer.isEmpty() || answer == kYes;
        QCOMPARE(Form().windowTitle(), written ? CaptionFor("page.html", FDir->path() + "/") : kPlainCaption);
        // Exactly one file in the folder: the save leaves no temporary file beside the target.
        QCOMPARE(QDir(FDir->path()).entryList(QDir::Files | QDir::Hidden), QStringList{"page.html"});
    }

    void openThenSaveKeepsTheTemplateUnlessAskedTo() {
        const QString path = Path("template.html");
        Write(path, "<p>{$name}</p>\r\n");
        FileDialogAnswerer dialogs({Pick(path)});
        Form().tbOpenFile->trigger();
        // No rewrite ran, so the after-editor is empty and Save asks before emptying the template.
        MessageBoxAnswerer boxes({kNo});
        Form().tbSaveFile->trigger();
        QCOMPARE(boxes.Texts().size(), 1);
        QCOMPARE(Bytes(path), std::string("<p>{$name}</p>\r\n"));
        // Save-as over it asks the same after the overwrite question.
        MessageBoxAnswerer again({kYes, kNo});
        FileDialogAnswerer saveAs({Pick(path)});
        Form().tbSaveFileAs->trigger();
        QCOMPARE(again.Texts().size(), 2);
        QVERIFY(again.Texts()[1].startsWith(Text(u"置換後テキストが空です。")));
        QCOMPARE(Bytes(path), std::string("<p>{$name}</p>\r\n"));
    }

    void saveAsMakesTheNameTheTargetAndAddsTheDefaultExtension() {
        const QString opened = Path("in.txt");
        Write(opened, "in");
        // The second answer types "out" with entry 4 (CSS). The default extension is still "txt",
        // so "out.txt" is what is written.
        FileDialogAnswerer dialogs({Pick(opened), Pick(Path("out"), 4)});
        Form().tbOpenFile->trigger();
        Form().edAfterRewrite->SetText("out");
        Form().tbSaveFileAs->trigger();
        // Save As starts at the opened file, with the save dialog's own entry 1.
        QCOMPARE(dialogs.Showings()[1].FileName, Name(opened));
        QCOMPARE(dialogs.Showings()[1].FilterIndex, 1);
        QCOMPARE(Bytes(Path("out.txt")), std::string("out"));
        QCOMPARE(Bytes(opened), std::string("in"));
        QCOMPARE(Form().SaveDialog1->FileName(), Name(Path("out.txt")));
        QCOMPARE(Form().SaveDialog1->FilterIndex(), 4);
        // Saving under a new name leaves the open dialog's file as it was.
        QCOMPARE(Form().OpenDialog1->FileName(), Name(opened));
        QCOMPARE(Form().windowTitle(), CaptionFor("out.txt", FDir->path() + "/"));
        // Save goes on writing to the new target.
        Form().edAfterRewrite->SetText("again");
        Form().tbSaveFile->trigger();
        QCOMPARE(Bytes(Path("out.txt")), std::string("again"));
        QCOMPARE(dialogs.Showings().size(), 2u);
    }

    void saveAsAsksBeforeOverwriting_data() {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("written");
        QTest::newRow("Yes") << kYes << true;
        QTest::newRow("No, then cancelled") << kNo << false;
        QTest::newRow("closed, then cancelled") << "Close" << false;
    }

    void saveAsAsksBeforeOverwriting() {
        QFETCH(QString, answer);
        QFETCH(bool, written);
        const QString path = Path("exists.txt");
        Write(path, "old");
        Form().edAfterRewrite->SetText("new");
        FileDialogAnswerer dialogs({Pick(path)});
        MessageBoxAnswerer boxes({answer});
        Form().tbSaveFileAs->trigger();
        QCOMPARE(boxes.Texts().size(), 1);
        QCOMPARE(boxes.Texts()[0], path + Text(u" は既に存在します。\r\n上書きしますか？"));
        QCOMPARE(Bytes(path), std::string(written ? "new" : "old"));
        // Refused, the dialog shows again with the name; cancelled there, nothing changes.
        QCOMPARE(dialogs.Showings().size(), written ? 1u : 2u);
        // After a refusal and a cancel, the save dialog keeps no name.
        QCOMPARE(Form().SaveDialog1->FileName(), written ? Name(path) : std::string());
    }

    void dropRules_data() {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("box");  // "ask", "only one" or empty
        QTest::addColumn<bool>("loaded");
        QTest::newRow(".txt") << QStringList{"a.txt"} << ""
                              << "" << true;
        // Extensions are compared without regard to case: .TXT, .Dat and .HTML load without a
        // question.
        QTest::newRow(".TXT") << QStringList{"a.TXT"} << ""
                              << "" << true;
        QTest::newRow(".Dat") << QStringList{"a.Dat"} << ""
                              << "" << true;
        QTest::newRow(".css") << QStringList{"a.css"} << ""
                              << "" << true;
        QTest::newRow(".HTML") << QStringList{"a.HTML"} << ""
                               << "" << true;
        QTest::newRow(".htm, Yes") << QStringList{"a.htm"} << kYes << "ask" << true;
        QTest::newRow(".htm, No") << QStringList{"a.htm"} << kNo << "ask" << false;
        QTest::newRow("no extension, Yes") << QStringList{"README"} << kYes << "ask" << true;
        QTest::newRow("no extension, closed") << QStringList{"README"} << "Close"
                                              << "ask" << false;
        // Only the file's own name is looked at: "d.txt/README" is README inside a folder named
        // d.txt, so the question is asked.
        QTest::newRow("a dot in the folder only") << QStringList{"d.txt/README"} << kNo << "ask" << false;
        QTest::newRow("Japanese name, .csv") << QStringList{Text(u"表.csv")} << kYes << "ask" << true;
        // Several files are refused outright with the one box; no file is loaded, not even the
        // first.
        QTest::newRow("two files") << QStringList{"a.txt", "b.txt"} << ""
                                   << "only one" << false;
        QTest::newRow("three files") << QStringList{"a.txt", "b.txt", "c.txt"} << ""
                                     << "only one" << false;
    }

    void dropRules() {
        QFETCH(QStringList, names);
        QFETCH(QString, answer);
        QFETCH(QString, box);
        QFETCH(bool, loaded);
        QStringList paths;
        for (const QString& name : names) {
            paths << Path(name);
            // Some rows name a file inside a subfolder, so the folder is made first.
            QVERIFY(QDir().mkpath(QFileInfo(paths.back()).path()));
            Write(paths.back(), "dropped");
        }
        // Answers are given only for rows that expect a question.
        MessageBoxAnswerer boxes(answer.isEmpty() ? QStringList() : QStringList{answer});
        // The drop itself is accepted in every row. Refusals and questions come after it.
        QVERIFY(Drop(Form(), Files(paths)));
        if (box == QLatin1String("ask")) {
            QCOMPARE(boxes.Texts(), QStringList{kAskExtension + paths[0] + "]"});
        } else if (box == QLatin1String("only one")) {
            QCOMPARE(boxes.Texts(), QStringList{kOnlyOne});
        } else {
            QVERIFY(boxes.Texts().isEmpty());
        }
        QCOMPARE(Form().edBeforeRewrite->GetText(), std::string(loaded ? "dropped" : ""));
        QCOMPARE(Form().OpenDialog1->FileName(), loaded ? Name(paths[0]) : std::string());
        QCOMPARE(Form().SaveDialog1->FileName(), loaded ? Name(paths[0]) : std::string());
        // Only a loaded file changes the caption from the plain one.
        QCOMPARE(Form().windowTitle() != kPlainCaption, loaded);
    }

    void onlyLocalFilesAreTaken() {
        const QString path = Path("a.txt");
        Write(path, "local");
        MessageBoxAnswerer boxes;
        // A remote URL, alone or beside a local file, makes the window refuse the whole drag.
        QVERIFY(!Drop(Form(), {QUrl(QStringLiteral("https://example.com/a.txt"))}));
        QVERIFY(
            !Drop(Form(), {QUrl::fromLocalFile(path), QUrl(QStringLiteral("https://example.com/b.txt"))}));
        QMimeData text;
        text.setText(QStringLiteral("a.txt"));
        // A drag of plain text, even one that looks like a file name, is refused at the enter.
        QDragEnterEvent enter(QPoint(100, 100), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&Form(), &enter);
        QVERIFY(!enter.isAccepted());
        Settle();
        QVERIFY(boxes.Texts().isEmpty());
        QCOMPARE(Form().edBeforeRewrite->GetText(), std::string());
        // The same window still takes a drag of the local file alone.
        QVERIFY(Drop(Form(), Files({path})));
        QCOMPARE(Form().edBeforeRewrite->GetText(), std::string("local"));
    }

    void aDroppedPathOfAnyLength() {
        QString folder = FDir->path();
        while (folder.size() < 600) folder += QStringLiteral("/") + QString(60, QLatin1Char('d'));
        QVERIFY(QDir().mkpath(folder));
        const QString path = folder + QStringLiteral("/long.txt");
        Write(path, "far away");
        // The encoded byte length, the form the system is handed, passes 600 too.
        QVERIFY(QFile::encodeName(path).size() > 600);
        MessageBoxAnswerer boxes;
        QVERIFY(Drop(Form(), Files({path})));
        QVERIFY(boxes.Texts().isEmpty());
        QCOMPARE(Form().edBeforeRewrite->GetText(), std::string("far away"));
        QCOMPARE(Form().SaveDialog1->FileName(), Name(path));
    }

    void aFileThatCannotBeOpened_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("reason");
        QTest::newRow("missing") << "gone.txt"
                                 << Reason("No such file or directory",
                                           u"そのようなファイルやディレクトリはありません");
        QTest::newRow("a folder") << "folder.txt" << Reason("Is a directory", u"ディレクトリです");
        // A named pipe would wait for a writer, and the window with it.
        QTest::newRow("a named pipe") << "pipe.txt" << Text(u"通常のファイルではありません");
        // A symbolic link to /dev/zero: opening it would read without end, so it is refused like
        // the pipe.
        QTest::newRow("a link to a device") << "zero.txt" << Text(u"通常のファイルではありません");
    }

    void aFileThatCannotBeOpened() {
        QFETCH(QString, name);
        QFETCH(QString, reason);
        const QString kept = Path("kept.txt");
        FillWindow(kept);
        const QString caption = Form().windowTitle();
        const QString path = Path(name);
        // Each row's name picks what is made at the path. "gone.txt" is left missing.
        if (name == QLatin1String("folder.txt")) QVERIFY(QDir().mkdir(path));
        if (name == QLatin1String("pipe.txt"))
            QVERIFY(::mkfifo(QFile::encodeName(path).constData(), 0600) == 0);
        if (name == QLatin1String("zero.txt")) QVERIFY(QFile::link(QStringLiteral("/dev/zero"), path));
        MessageBoxAnswerer boxes;
        QVERIFY(Drop(Form(), Files({path})));
        // The message quotes the path and adds the system's reason, or the window's own reason for
        // a file that is not regular.
        QCOMPARE(boxes.Texts(),
                 QStringList{Text(u"ファイル \"") + path + Text(u"\" は開けません。") + reason});
        // The editor was emptied before the read; the open dialog holds the failed name.
        QCOMPARE(Form().edBeforeRewrite->GetText(), std::string());
        QCOMPARE(Form().OpenDialog1->FileName(), Name(path));
        // The save target stays the file opened by FillWindow, and the caption stays with it.
        QCOMPARE(Form().SaveDialog1->FileName(), Name(kept));
        QCOMPARE(Form().windowTitle(), caption);
        QCOMPARE(Form().PageControl1->currentWidget(), Form().tsAfterRewrite);
        QCOMPARE(Form().edAfterRewrite->GetText(), std::string("after"));
    }

    void aFileThatCannotBeWritten_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("reason");
        QTest::newRow("missing folder")
            << "no/such/folder/a.txt"
            << Reason("No such file or directory", u"そのようなファイルやディレクトリはありません");
        QTest::newRow("a folder") << "folder.txt" << Reason("Is a directory", u"ディレクトリです");
        QTest::newRow("read-only file") << "readonly.txt" << Reason("Permission denied", u"許可がありません");
        QTest::newRow("read-only folder")
            << "locked/a.txt" << Reason("Permission denied", u"許可がありません");
    }

    void aFileThatCannotBeWritten() {
        QFETCH(QString, name);
        QFETCH(QString, reason);
        const QString path = Path(name);
        if (name == QLatin1String("folder.txt")) QVERIFY(QDir().mkdir(path));
        if (name == QLatin1String("readonly.txt")) {
            Write(path, "old");
            // A read-only file: the save may not replace it.
            QVERIFY(::chmod(QFile::encodeName(path).constData(), 0444) == 0);
        }
        if (name.startsWith(QLatin1String("locked/"))) {
            QVERIFY(QDir().mkdir(Path("locked")));
            Write(path, "old");
            // 0555 takes away the write bit, so no file can be created or replaced inside the
            // folder.
            QVERIFY(::chmod(QFile::encodeName(Path("locked")).constData(), 0555) == 0);
        }
        // The temporary folder can be removed again whatever happens below.
        const std::unique_ptr<const QString, void (*)(const QString*)> unlock(
            new QString(Path("locked")), [](const QString* folder) {
                ::chmod(QFile::encodeName(*folder).constData(), 0755);
                delete folder;
            });
        // A file without write bits is refused even for root; a locked folder is not.
        if (name.startsWith(QLatin1String("locked/")) && ::geteuid() == 0)
            QSKIP("run as root, which may write into a folder whatever its permissions say");
        Form().SaveDialog1->SetFileName(Name(path));
        Form().edAfterRewrite->SetText("new");
        MessageBoxAnswerer boxes;
        Form().tbSaveFile->trigger();
        QCOMPARE(boxes.Texts(),
                 QStringList{Text(u"ファイル \"") + path + Text(u"\" を作成できません。") + reason});
        // A failed save sets no caption, and the target name is kept for the next try.
        QCOMPARE(Form().windowTitle(), kPlainCaption);
        QCOMPARE(Form().SaveDialog1->FileName(), Name(path));
        const QFileInfo target(path);
        if (name == QLatin1String("folder.txt")) QVERIFY(target.isDir());
        // An existing target keeps its old contents.
        if (target.isFile()) QCOMPARE(Bytes(path), std::string("old"));
        // Nothing is left behind beside the target.
        const QDir folder = target.dir();
        // The folder does not exist in the "missing folder" row. Elsewhere it holds only the old
        // file, or nothing.
        if (folder.exists())
            QCOMPARE(folder.entryList(QDir::Files | QDir::Hidden).size(), target.isFile() ? 1 : 0);
    }

    void aFailedSaveAsKeepsTheNameAsTarget() {
        const QString opened = Path("in.txt");
        FillWindow(opened);
        const QString caption = Form().windowTitle();
        // The folder "missing" does not exist, so the write fails.
        const QString path = Path("missing/out.txt");
        FileDialogAnswerer dialogs({Pick(path)});
        MessageBoxAnswerer boxes;
        Form().tbSaveFileAs->trigger();
        QCOMPARE(boxes.Texts().size(), 1);
        QVERIFY(boxes.Texts()[0].contains(Text(u"を作成できません。")));
        // Even failed, the name chosen in Save As stays the target; the caption still names the
        // opened file.
        QCOMPARE(Form().SaveDialog1->FileName(), Name(path));
        QCOMPARE(Form().windowTitle(), caption);
    }

    void saveReplacesTheFileKeepingItsPermissions() {
        const QString path = Path("mode.txt");
        // 100000 bytes and then "short": the saved file must hold the new text only, with nothing
        // of the old bytes after it.
        Write(path, std::string(100000, 'x'));
        QVERIFY(::chmod(QFile::encodeName(path).constData(), 0640) == 0);
        Form().SaveDialog1->SetFileName(Name(path));
        Form().edAfterRewrite->SetText("short");
        MessageBoxAnswerer boxes;
        Form().tbSaveFile->trigger();
        QVERIFY(boxes.Texts().isEmpty());
        QCOMPARE(Bytes(path), std::string("short"));
        struct stat st {};
        QVERIFY(::stat(QFile::encodeName(path).constData(), &st) == 0);
        // The mask keeps the permission bits and drops the file type bits, so 0640 is compared
        // alone.
        QCOMPARE(st.st_mode & 07777, 0640u);
        // Only one entry: no temporary file is left beside the target.
        QCOMPARE(QDir(FDir->path()).entryList(QDir::Files | QDir::Hidden), QStringList{"mode.txt"});
    }

    void lineBreaksAndCtrlZ_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QByteArray>("saved");
        QTest::newRow("CR LF kept") << QByteArray("a\r\nb\r\n") << QByteArray("a\r\nb\r\n");
        QTest::newRow("no final break") << QByteArray("a\r\nb") << QByteArray("a\r\nb");
        // A lone CR and a lone LF each become CR LF.
        QTest::newRow("lone CR and LF") << QByteArray("a\rb\nc\n") << QByteArray("a\r\nb\r\nc\r\n");
        // LF then CR counts as two breaks, not one, so it becomes two CR LFs.
        QTest::newRow("LF CR is two breaks") << QByteArray("a\n\rb") << QByteArray("a\r\n\r\nb");
        QTest::newRow("Ctrl-Z kept") << QByteArray("a\r\nb\x1A\r\nrest") << QByteArray("a\r\nb\x1A\r\nrest");
        // Ctrl-Z is kept wherever it stands; only the LF before it changes.
        QTest::newRow("Ctrl-Z after a break") << QByteArray("a\n\x1A") << QByteArray("a\r\n\x1A");
        QTest::newRow("Ctrl-Z at the end") << QByteArray("a\r\n\x1A\r\n") << QByteArray("a\r\n\x1A\r\n");
        // The length is given because the data holds NULs, which a plain char* would stop at.
        QTest::newRow("NUL kept") << QByteArray("a\0b\r\n\0", 6) << QByteArray("a\0b\r\n\0", 6);
        QTest::newRow("empty") << QByteArray() << QByteArray();
    }

    void lineBreaksAndCtrlZ() {
        QFETCH(QByteArray, file);
        QFETCH(QByteArray, saved);
        const QString path = Path("breaks.txt");
        Write(path, file.toStdString());
        Form().OpenTextFile(Name(path));
        // Copies the loaded text into the after-editor, so Save writes the text as read, with the
        // break changes reading made.
        Form().edAfterRewrite->SetText(Form().edBeforeRewrite->GetText());
        // No box is expected; the "empty" row writes an empty text over an empty file, which asks
        // nothing.
        MessageBoxAnswerer boxes;
        Form().tbSaveFile->trigger();
        QCOMPARE(QByteArray::fromStdString(Bytes(path)), saved);
    }

    // Every byte value and every lead byte with every following byte, through Open, an empty rewrite
    // and Save: the file comes back byte for byte.
    void everyCodeComesBack() {
        const QString fixture = QStringLiteral(KOTOBANE_TEST_DATA "/files/allcodes.txt");
        const std::string original = Bytes(fixture);
        // The fixture's own checks: large enough to hold every code, with NUL and Ctrl-Z in it,
        // and ending in a lead byte that has no byte after it.
        QVERIFY(original.size() > 30000);
        QVERIFY(original.find('\0') != std::string::npos);
        QVERIFY(original.find('\x1A') != std::string::npos);
        QVERIFY(IsDBCSLeadByte(original.back()));
        const QString path = Path("allcodes.txt");
        QVERIFY(QFile::copy(fixture, path));
        FileDialogAnswerer dialogs({Pick(path)});
        // kYes answers the rewrite's question. Open and Save ask nothing for this file.
        MessageBoxAnswerer boxes({kYes});
        Form().tbOpenFile->trigger();
        Form().tbRewrite->trigger();  // no pairs: the text as it is
        QCOMPARE(Form().PageControl1->currentWidget(), Form().tsAfterRewrite);
        Form().tbSaveFile->trigger();
        QCOMPARE(boxes.Texts().size(), 1);  // the rewrite's question only
        const std::string saved = Bytes(path);
        // Sizes first, for a short message. The contents are then compared with QVERIFY, which
        // does not print 30000-byte strings.
        QCOMPARE(saved.size(), original.size());
        QVERIFY(saved == original);
    }
};

QTEST_MAIN(FilesTest)
#include "FilesTest.moc"
