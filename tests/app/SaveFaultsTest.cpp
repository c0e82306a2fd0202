// The window's Save and close when the file system refuses the write: a folder without write rights,
// a read-only file, a full file system, a vanished folder. The old file stays as it was, the window
// goes on, and the message is the one for a file that cannot be written (the close says nothing).

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <cstring>
#include <filesystem>

#include "app/Form1.h"
#include "qtplatform/Editor.h"
#include "qtplatform/FileDialogs.h"
#include "qtplatform/MessageBoxes.h"
#include "settings/RunningFolder.h"
#include "settings/ZTIniFile.h"
#include "tests/fault/FaultFs.h"
#include "tests/support/Dialogs.h"
#include "tests/support/QtTestText.h"
#include "textutil/FileIo.h"

using namespace kotobane;

namespace {

using testsupport::MessageBoxAnswerer;
using testsupport::Text;

const std::string kOld = "old text\r\n";

}  // namespace

class SaveFaultsTest : public QObject {
    Q_OBJECT

    std::unique_ptr<fault::Folder> FFolder;
    std::unique_ptr<TForm1> FForm;

    // Saves "new" over the file with the Save button; the boxes shown meanwhile.
    QStringList Save(const std::string& path) {
        FForm->SaveDialog1->SetFileName(path);
        FForm->edAfterRewrite->SetText("new");
        MessageBoxAnswerer boxes;
        FForm->tbSaveFile->trigger();
        return boxes.Texts();
    }

    QString CannotWrite(const std::string& path, int error) {
        return Text(u"ファイル \"") + QString::fromStdString(path) + Text(u"\" を作成できません。") +
               QString::fromUtf8(std::strerror(error));
    }

private slots:
    void init() {
        FFolder = std::make_unique<fault::Folder>();
        FForm = std::make_unique<TForm1>();
        FForm->show();
        QVERIFY(QTest::qWaitForWindowExposed(FForm.get()));
    }
    void cleanup() {
        FForm.reset();
        FFolder.reset();  // read-only mounts go first, then the settings file a case left
        std::error_code ignored;
        std::filesystem::remove(SettingsFileNameFor(NativeProgramFilePath()), ignored);
    }

    void folderWithoutWriteRights() {
        const std::string dir = FFolder->Path("locked");
        std::filesystem::create_directory(dir);
        const std::string file = dir + "/a.txt";
        fault::Put(file, kOld);
        if (const std::string why = FFolder->MakeReadOnly(dir); !why.empty()) QSKIP(why.c_str());
        const QString caption = FForm->windowTitle();

        QCOMPARE(Save(file), QStringList{CannotWrite(file, ::geteuid() == 0 ? EROFS : EACCES)});
        QCOMPARE(ReadWholeFile(file), std::optional<std::string>(kOld));
        QCOMPARE(fault::Names(dir), std::set<std::string>{"a.txt"});
        QCOMPARE(FForm->windowTitle(), caption);
        QVERIFY(FForm->isVisible());
    }

    void readOnlyFile() {
        const std::string file = FFolder->Path("a.txt");
        fault::Put(file, kOld);
        if (const std::string why = FFolder->MakeReadOnly(file); !why.empty()) QSKIP(why.c_str());

        QCOMPARE(Save(file), QStringList{CannotWrite(file, ::geteuid() == 0 ? EROFS : EACCES)});
        QCOMPARE(ReadWholeFile(file), std::optional<std::string>(kOld));
        QVERIFY(FForm->isVisible());
    }

    void fullFileSystem() {
        std::string why;
        const std::string dir = FFolder->SmallFileSystem("small", 64, &why);
        if (!why.empty()) QSKIP(why.c_str());
        const std::string file = dir + "/a.txt";
        fault::Put(file, kOld);
        QVERIFY(fault::FillUp(dir));
        FForm->SaveDialog1->SetFileName(file);
        FForm->edAfterRewrite->SetText(std::string(16384, 'n'));
        MessageBoxAnswerer boxes;
        FForm->tbSaveFile->trigger();

        QCOMPARE(boxes.Texts(), QStringList{CannotWrite(file, ENOSPC)});
        QCOMPARE(ReadWholeFile(file), std::optional<std::string>(kOld));
        QCOMPARE(fault::Names(dir), (std::set<std::string>{"a.txt", "filler"}));
        QVERIFY(FForm->isVisible());
    }

    void vanishedFolder() {
        const std::string dir = FFolder->Path("gone");
        std::filesystem::create_directory(dir);
        fault::Put(dir + "/a.txt", kOld);
        std::filesystem::remove_all(dir);

        QCOMPARE(Save(dir + "/a.txt"), QStringList{CannotWrite(dir + "/a.txt", ENOENT)});
        QVERIFY(!std::filesystem::exists(dir));
        QVERIFY(FForm->isVisible());
    }

    // The settings file read-only when the window closes: no box, the window closes, the file stays.
    void readOnlySettingsFileAtClose() {
        const std::string settings = SettingsFileNameFor(NativeProgramFilePath());
        const std::string before = "Form1.Pos=120\t80\t884\t524" + std::string(KeyValuesDivider) +
                                   MultiLineDivider + ComponentDivider + "\r\n";
        fault::Put(settings, before);
        if (const std::string why = FFolder->MakeReadOnly(settings); !why.empty()) QSKIP(why.c_str());
        FForm->RestoreSettings();
        FForm->move(FForm->pos() + QPoint(7, 9));

        MessageBoxAnswerer boxes;
        QVERIFY(FForm->close());
        QVERIFY(!FForm->isVisible());
        QVERIFY(boxes.Texts().isEmpty());
        QCOMPARE(ReadWholeFile(settings), std::optional<std::string>(before));
    }
};

int main(int argc, char** argv) {
    // The mount namespace must be entered before the application starts any thread.
    fault::Isolate();
    QApplication application(argc, argv);
    SaveFaultsTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "SaveFaultsTest.moc"
