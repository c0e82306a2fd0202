// A text's encoding and line breaks in the window, driven through its commands: a file opened and saved
// back comes out byte for byte, whatever its encoding, byte order mark and line breaks; the status bar
// names them; the file can be reopened in the other encoding; the rewrite, the tag listing and the find
// bar work in the text's encoding, and a pair the text's encoding cannot hold stops the rewrite before
// anything changes.

#include <QLabel>
#include <QLineEdit>
#include <QStatusBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <memory>

#include "app/Form1.h"
#include "qtplatform/Editor.h"
#include "qtplatform/FileDialogs.h"
#include "qtplatform/MessageBoxes.h"
#include "qtplatform/ValueListEditor.h"
#include "settings/QtText.h"
#include "tests/support/Dialogs.h"
#include "tests/support/QtTestText.h"

using namespace kotobane;

namespace {

using testsupport::Ansi;
using testsupport::Bytes;
using testsupport::FileDialogAnswerer;
using testsupport::MessageBoxAnswerer;
using testsupport::Name;
using testsupport::Text;
using testsupport::Write;
using Lines = std::vector<std::string>;

const QString kYes = Text(u"はい(&Y)");
const QString kNo = Text(u"いいえ(&N)");

void Settle() {
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
}

}  // namespace

Q_DECLARE_METATYPE(Lines)

class EncodingTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TForm1> FForm;
    std::unique_ptr<QTemporaryDir> FDir;

    TForm1& Form() { return *FForm; }
    QString Path(const QString& name) const { return FDir->filePath(name); }

    QString EncodingShown() const { return FForm->lbEncoding->text(); }
    QString BreaksShown() const { return FForm->lbLineBreaks->text(); }

    // Opens the file through the open dialog, as a user does.
    void Open(const QString& path) {
        FileDialogAnswerer dialogs({TFileDialogAnswer{path, 0}});
        MessageBoxAnswerer boxes;
        Form().tbOpenFileClick();
        Settle();
        QVERIFY2(boxes.Texts().isEmpty(), qPrintable(boxes.Texts().join(u'\n')));
    }
    // Runs the rewrite, answering its question Yes; the texts of the boxes after it.
    QStringList Rewrite(const Lines& pairs) {
        Form().ValueListEditor1->SetStrings(pairs);
        MessageBoxAnswerer boxes({kYes});
        Form().tbRewriteClick();
        Settle();
        QStringList texts = boxes.Texts();
        texts.removeFirst();
        return texts;
    }
    void Save() {
        MessageBoxAnswerer boxes;
        Form().tbSaveFileClick();
        Settle();
        QVERIFY2(boxes.Texts().isEmpty(), qPrintable(boxes.Texts().join(u'\n')));
    }

private slots:
    void init() {
        FDir = std::make_unique<QTemporaryDir>();
        QVERIFY(FDir->isValid());
        FForm = std::make_unique<TForm1>();
        FForm->show();
        QVERIFY(QTest::qWaitForWindowExposed(FForm.get()));
    }
    void cleanup() {
        FForm.reset();
        FDir.reset();
        SetMessageBoxHook(nullptr);
        TFileDialog::SetHook(nullptr);
    }

    void theStatusBarShowsTheFormAndItsCommand() {
        QStatusBar* bar = Form().statusBar();
        QVERIFY(bar->isVisible());
        QCOMPARE(Form().lbEncoding->parent(), bar);
        QCOMPARE(EncodingShown(), QStringLiteral("Shift_JIS"));
        QCOMPARE(BreaksShown(), QStringLiteral("CR+LF"));
        QCOMPARE(Form().tbReopenInOtherEncoding->defaultAction(), Form().acReopenInOtherEncoding);
        QVERIFY(Form().tbReopenInOtherEncoding->isVisible());
        QVERIFY(!Form().tbReopenInOtherEncoding->isEnabled());
    }
};

QTEST_MAIN(EncodingTest)
#include "EncodingTest.moc"
