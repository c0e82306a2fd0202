// Qt's own dialogs and menus speak Japanese once the program's start has loaded Qt's translations,
// whatever the locale the program runs under.

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QColorDialog>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>
#include <memory>

#include "app/Form1.h"
#include "app/QtTranslations.h"
#include "qtplatform/FileDialogs.h"
#include "tests/support/Dialogs.h"
#include "tests/support/QtTestText.h"

using namespace kotobane;

namespace {

using testsupport::Text;

// The texts a dialog shows: its labels, its buttons' texts and tool tips.
QStringList Shown(const QWidget& dialog) {
    // findChildren searches every descendant, so labels and buttons nested in the dialog's inner
    // widgets count as well. A button's tool tip is gathered too, so its words are found whether
    // they are in its text or in its tip.
    QStringList texts;
    for (const QLabel* label : dialog.findChildren<QLabel*>()) texts << label->text();
    for (const QAbstractButton* button : dialog.findChildren<QAbstractButton*>())
        texts << button->text() << button->toolTip();
    return texts;
}

}  // namespace

class QtTranslationsTest : public QObject {
    Q_OBJECT

private slots:
    // initTestCase runs once before all the tests; if Qt's translations fail to load, every test
    // below fails with it.
    void initTestCase() { QVERIFY(LoadQtTranslations(*QCoreApplication::instance())); }

    // For each row, the dialog must show the Japanese text and must no longer show the English
    // one.
    void theDialogsSpeakJapanese_data() {
        QTest::addColumn<QString>("dialog");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("english");  // what it said before
        QTest::newRow("open: the button") << "open" << Text(u"開く(&O)") << "&Open";
        QTest::newRow("open: cancel") << "open" << Text(u"キャンセル") << "Cancel";
        QTest::newRow("open: file name") << "open" << Text(u"ファイル名(&N):") << "File &name:";
        QTest::newRow("open: kinds") << "open" << Text(u"ファイルの種類:") << "Files of type:";
        QTest::newRow("open: look in") << "open" << Text(u"アドレス:") << "Look in:";
        QTest::newRow("open: parent folder") << "open" << Text(u"親ディレクトリ") << "Parent Directory";
        QTest::newRow("save: the button") << "save" << Text(u"保存(&S)") << "&Save";
        QTest::newRow("colour: basic colours") << "colour" << Text(u"基本カラー(&B)") << "&Basic colors";
        QTest::newRow("colour: custom colours")
            << "colour" << Text(u"カスタムカラー(&C)") << "&Custom colors";
        QTest::newRow("colour: add") << "colour" << Text(u"カスタムカラーに追加(&A)")
                                     << "&Add to Custom Colors";
        QTest::newRow("colour: cancel") << "colour" << Text(u"キャンセル") << "Cancel";
    }

    void theDialogsSpeakJapanese() {
        QFETCH(QString, dialog);
        QFETCH(QString, text);
        QFETCH(QString, english);
        std::unique_ptr<QDialog> shown;
        // Qt's own dialogs are used instead of native ones, because only they are built from
        // QLabel and QAbstractButton children that Shown can read. The dialog is never shown: its
        // children exist once it is built.
        if (dialog == QLatin1String("colour")) {
            auto colour = std::make_unique<QColorDialog>();
            colour->setOption(QColorDialog::DontUseNativeDialog);
            shown = std::move(colour);
        } else {
            auto files = std::make_unique<QFileDialog>();
            files->setOption(QFileDialog::DontUseNativeDialog);
            // The accept mode decides whether the accept button says open or save, so the "save"
            // rows need AcceptSave.
            files->setAcceptMode(dialog == QLatin1String("open") ? QFileDialog::AcceptOpen
                                                                 : QFileDialog::AcceptSave);
            shown = std::move(files);
        }
        const QStringList texts = Shown(*shown);
        QVERIFY2(texts.contains(text), qPrintable(texts.join(QLatin1Char('|'))));
        QVERIFY(!texts.contains(english));
    }

    void theFileListsHeadingsSpeakJapanese() {
        QFileDialog dialog;
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        // The non-native dialog keeps its QFileSystemModel as a child; the headings come from that
        // model's header data for the four columns.
        auto* model = dialog.findChild<QFileSystemModel*>();
        QVERIFY(model != nullptr);
        QStringList headings;
        for (int column = 0; column < model->columnCount(); ++column)
            headings << model->headerData(column, Qt::Horizontal).toString();
        QCOMPARE(headings, (QStringList{Text(u"名前"), Text(u"サイズ"), Text(u"タイプ"), Text(u"更新日")}));
    }

    // The window's colour dialog is Qt's own on every desktop, so that it speaks Japanese too.
    void theWindowsColourDialogIsQtsOwn() {
        // The window's ColorDialog1 must already have DontUseNativeDialog set, and its basic
        // colours label must read in Japanese.
        TForm1 form;
        QVERIFY(form.ColorDialog1->testOption(QColorDialog::DontUseNativeDialog));
        QVERIFY(Shown(*form.ColorDialog1).contains(Text(u"基本カラー(&B)")));
    }

    // The program's open dialog writes the sizes, kinds and dates of its list in Japanese too, whatever
    // the system's locale says.
    void theOpenDialogsListSpeaksJapanese() {
        // The folder holds a 5-byte file and a subfolder, so the list shows both a file row and a
        // folder row.
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        QFile file(folder.filePath(QStringLiteral("a.txt")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write("12345"), 5);
        file.close();
        QVERIFY(QDir(folder.path()).mkdir(QStringLiteral("sub")));
        // TOpenDialog takes the file name as a std::string, so the path is encoded with encodeName
        // into the local 8-bit form.
        TOpenDialog dialog(nullptr);
        dialog.SetFilter(QStringLiteral("all|*.*"));
        dialog.SetFileName(QFile::encodeName(file.fileName()).toStdString());
        QStringList fileRow, folderRow;
        testsupport::AnswerNextDialog<QFileDialog>([&](QFileDialog& dialog) {
            QFileDialog* shown = &dialog;
            auto* list = shown->findChild<QTreeView*>();
            // row looks up the entry named `name` in column 0 under the list's root and returns
            // every cell of that row. It returns an empty list when there is no tree view or the
            // entry is not listed yet.
            const auto row = [&](const QString& name) {
                QStringList cells;
                const QAbstractItemModel* model = list ? list->model() : nullptr;
                const QModelIndex parent = list ? list->rootIndex() : QModelIndex();
                for (int r = 0; model && r < model->rowCount(parent); ++r) {
                    if (model->index(r, 0, parent).data().toString() != name) continue;
                    for (int c = 0; c < model->columnCount(parent); ++c)
                        cells << model->index(r, c, parent).data().toString();
                }
                return cells;
            };
            (void)QTest::qWaitFor([&] { return !row("a.txt").isEmpty() && !row("sub").isEmpty(); });
            fileRow = row("a.txt");
            folderRow = row("sub");
            // Rejecting the dialog makes Execute return false; both rows have been read by this
            // point.
            shown->reject();
        });
        QVERIFY(!dialog.Execute());
        QCOMPARE(fileRow.size(), 4);
        // The size column gives 5 bytes in Japanese, the folder has an empty size and the kind
        // "フォルダー".
        QCOMPARE(fileRow[1], Text(u"5 バイト"));
        QCOMPARE(folderRow.size(), 4);
        QCOMPARE(folderRow[1], QString());
        QCOMPARE(folderRow[2], Text(u"フォルダー"));
        const QDateTime modified = QFileInfo(file.fileName()).lastModified();
        // The date must be in Japanese short format whatever the system locale is, so it is
        // formatted here with an explicit Japanese QLocale.
        QCOMPARE(fileRow[3], QLocale(QLocale::Japanese).toString(modified, QLocale::ShortFormat));
    }

    // The edit menu of a text field, as the pair list's cell editor shows it.
    void theEditMenuSpeaksJapanese() {
        QLineEdit edit(QStringLiteral("abc"));
        // createStandardContextMenu returns a new menu that the caller owns, so unique_ptr deletes
        // it.
        const std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
        QStringList items;
        for (const QAction* action : menu->actions())
            if (!action->isSeparator()) items << action->text().section(QLatin1Char('\t'), 0, 0);
        QCOMPARE(items, (QStringList{Text(u"元に戻す(&U)"), Text(u"やり直す(&R)"), Text(u"切り取り(&T)"),
                                     Text(u"コピー(&C)"), Text(u"貼り付け(&P)"), Text(u"削除"),
                                     Text(u"すべてを選択")}));
    }
};

QTEST_MAIN(QtTranslationsTest)
#include "QtTranslationsTest.moc"
