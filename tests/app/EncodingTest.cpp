// A text's encoding and line breaks in the window, driven through its commands: a file opened and saved
// back comes out byte for byte, whatever its encoding, byte order mark and line breaks; the status bar
// names them; the file can be reopened in the other encoding; the rewrite, the tag listing and the find
// bar work in the text's encoding, and a pair the text's encoding cannot hold stops the rewrite before
// anything changes.

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QStatusBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <functional>
#include <memory>

#include "app/Form1.h"
#include "qtplatform/Editor.h"
#include "qtplatform/FileDialogs.h"
#include "qtplatform/MessageBoxes.h"
#include "qtplatform/ValueListEditor.h"
#include "rewrite/RewriteReport.h"
#include "settings/QtText.h"
#include "tests/support/Dialogs.h"
#include "tests/support/QtTestText.h"
#include "textutil/Exception.h"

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

// UTF-8 bytes of a UTF-16 literal.
std::string Utf8(std::u16string_view text) {
    return Utf8FromUnicode(text);
}

// Whether the rewrite's report takes UTF-8 texts in this build (it came after the rewrite itself).
bool ReportTakesUtf8() {
    try {
        CountPairs("", {}, nullptr, TextEncoding::Utf8);
        return true;
    } catch (const Exception&) {
        return false;
    }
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
        Form().tbOpenFile->trigger();
        Settle();
        QVERIFY2(boxes.Texts().isEmpty(), qPrintable(boxes.Texts().join(u'\n')));
    }
    // Runs the rewrite, answering its question Yes; the texts of the boxes after it.
    QStringList Rewrite(const Lines& pairs) {
        Form().ValueListEditor1->SetStrings(pairs);
        MessageBoxAnswerer boxes({kYes});
        Form().tbRewrite->trigger();
        Settle();
        QStringList texts = boxes.Texts();
        texts.removeFirst();
        return texts;
    }
    void Save() {
        MessageBoxAnswerer boxes;
        Form().tbSaveFile->trigger();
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

    void openAndSaveGiveBackTheSameBytes_data() {
        QTest::addColumn<std::string>("bytes");
        QTest::addColumn<QString>("encoding");
        QTest::addColumn<QString>("breaks");
        const std::string sjis = Ansi(u"<p>表示{$title}</p>");
        const std::string utf8 = Utf8(u"<p>表示{$title}</p>");
        const std::string bom = "\xEF\xBB\xBF";
        struct Form {
            const char* name;
            const char* first;
            const char* second;
            const char16_t* shown;
        };
        const Form forms[] = {{"CR LF", "\r\n", "\r\n", u"CR+LF"},
                              {"LF", "\n", "\n", u"LF"},
                              {"CR", "\r", "\r", u"CR"},
                              {"mixed", "\n", "\r\n", u"混在"}};
        for (const Form& form : forms) {
            const auto text = [&form](const std::string& line) {
                return line + form.first + line + form.second + "x" + form.first;
            };
            const QByteArray name(form.name);
            QTest::newRow("Shift_JIS, " + name) << text(sjis) << "Shift_JIS" << Text(form.shown);
            QTest::newRow("UTF-8, " + name) << text(utf8) << "UTF-8" << Text(form.shown);
            QTest::newRow("UTF-8 with BOM, " + name)
                << bom + text(utf8) << Text(u"UTF-8 BOM付き") << Text(form.shown);
            // Without a break at the end, too.
            QTest::newRow("UTF-8 with BOM, " + name + ", no last break")
                << bom + text(utf8) + "end" << Text(u"UTF-8 BOM付き") << Text(form.shown);
        }
        QTest::newRow("a BOM alone") << bom << Text(u"UTF-8 BOM付き") << Text(u"CR+LF");
    }
    void openAndSaveGiveBackTheSameBytes() {
        QFETCH(std::string, bytes);
        QFETCH(QString, encoding);
        QFETCH(QString, breaks);
        const QString path = Path(QStringLiteral("page.html"));
        Write(path, bytes);
        Open(path);
        QCOMPARE(EncodingShown(), encoding);
        QCOMPARE(BreaksShown(), breaks);
        if (Form().TextEncodingOfBefore() == TextEncoding::Utf8 && !ReportTakesUtf8())
            QSKIP("the rewrite's report does not take UTF-8 texts in this build");
        // A rewrite that replaces nothing, then Save over the file.
        QVERIFY(Rewrite({"nothing-here=x"}).isEmpty());
        Save();
        QCOMPARE(Bytes(path), bytes);
    }

    void aNewTextIsShiftJisWithCrLf() {
        const QString path = Path(QStringLiteral("lf.html"));
        Write(path, Utf8(u"あ\nい\n"));
        Open(path);
        QCOMPARE(EncodingShown(), QStringLiteral("UTF-8"));
        QCOMPARE(BreaksShown(), QStringLiteral("LF"));
        QVERIFY(Form().acReopenInOtherEncoding->isEnabled());
        QCOMPARE(Form().acReopenInOtherEncoding->text(), Text(u"Shift_JIS で開き直す"));
        {
            MessageBoxAnswerer boxes({kYes});
            Form().tbNewFile->trigger();
        }
        QCOMPARE(EncodingShown(), QStringLiteral("Shift_JIS"));
        QCOMPARE(BreaksShown(), QStringLiteral("CR+LF"));
        QVERIFY(!Form().acReopenInOtherEncoding->isEnabled());
        QCOMPARE(Form().acReopenInOtherEncoding->text(), Text(u"UTF-8 で開き直す"));
        // A text typed into the new window is saved with CR LF in CP932.
        Form().edAfterRewrite->SetText(Ansi(u"一\r\n二"));
        const QString saved = Path(QStringLiteral("new.txt"));
        FileDialogAnswerer dialogs({TFileDialogAnswer{saved, 0}});
        Form().tbSaveFile->trigger();
        QCOMPARE(Bytes(saved), Ansi(u"一\r\n二"));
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

    void theLineBreaksFollowTheEdits() {
        // "a" LF "b" CR LF "c" CR LF: the editor holds "a\r\nb\r\nc\r\n", so "b" starts at 3.
        const QString path = Path(QStringLiteral("breaks.txt"));
        Write(path, "a\nb\r\nc\r\n");
        Open(path);
        QCOMPARE(BreaksShown(), Text(u"混在"));
        Form().activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&Form()));
        TEditor& editor = *Form().edBeforeRewrite;
        const auto key = [&](const QKeySequence& keys) { QTest::keySequence(&editor, keys); };
        struct Step {
            const char* what;
            std::function<void()> edit;
            const char16_t* shown;
            std::string saved;  // what a save writes then
        };
        const Step steps[] = {
            {"Backspace at the start of b takes out the LF",
             [&] {
                 editor.SetCaretPosition(3);
                 key(QKeySequence(Qt::Key_Backspace));
             },
             u"CR+LF", "ab\r\nc\r\n"},
            {"undo", [&] { key(QKeySequence::Undo); }, u"混在", "a\nb\r\nc\r\n"},
            {"redo", [&] { key(QKeySequence(Qt::CTRL | Qt::Key_Y)); }, u"CR+LF", "ab\r\nc\r\n"},
            {"undo again", [&] { key(QKeySequence::Undo); }, u"混在", "a\nb\r\nc\r\n"},
            {"a paste over both CR LF breaks",
             [&] {
                 QGuiApplication::clipboard()->setText(QStringLiteral("x"));
                 editor.SetSelection(4, 9);
                 key(QKeySequence::Paste);
             },
             u"LF", "a\nbx"},
            // A pasted or typed break takes the text's own.
            {"a paste of CR LF lines",
             [&] {
                 QGuiApplication::clipboard()->setText(QStringLiteral("p\r\nq\r\n"));
                 key(QKeySequence::Paste);
             },
             u"LF", "a\nbxp\nq\n"},
            {"typed text", [&] { QTest::keyClicks(&editor, QStringLiteral("yz")); }, u"LF", "a\nbxp\nq\nyz"},
            {"a cut of everything",
             [&] {
                 editor.SelectAll();
                 key(QKeySequence::Cut);
             },
             u"LF", ""},
        };
        for (const Step& step : steps) {
            step.edit();
            Settle();
            QVERIFY2(BreaksShown() == Text(step.shown), step.what);
            QVERIFY2(editor.FileBytes() == step.saved, step.what);
        }
        // An edit of the after-text leaves the before-text's breaks shown.
        Form().edAfterRewrite->SetText(std::string("1\r\n2\r\n"));
        Form().edAfterRewrite->SetCaretPosition(1);
        QTest::keyClick(Form().edAfterRewrite, Qt::Key_Delete);
        Settle();
        QCOMPARE(BreaksShown(), Text(u"LF"));
    }

    void aFileThatCannotBeOpenedLeavesANewText() {
        const QString path = Path(QStringLiteral("u.html"));
        Write(path, Utf8(u"あ\n"));
        Open(path);
        QCOMPARE(EncodingShown(), QStringLiteral("UTF-8"));
        MessageBoxAnswerer boxes;
        RunGuarded([&] { Form().OpenTextFile(Name(Path(QStringLiteral("missing.html")))); });
        QCOMPARE(boxes.Texts().size(), 1);
        QCOMPARE(EncodingShown(), QStringLiteral("Shift_JIS"));
        QCOMPARE(BreaksShown(), QStringLiteral("CR+LF"));
        QVERIFY(!Form().acReopenInOtherEncoding->isEnabled());
    }

    void reopenInTheOtherEncoding() {
        // Short and ambiguous: valid UTF-8 ("あ") and valid CP932 ("縺") at once.
        const std::string bytes = Utf8(u"あ\n");
        const QString path = Path(QStringLiteral("short.txt"));
        Write(path, bytes);
        Open(path);
        QCOMPARE(EncodingShown(), QStringLiteral("UTF-8"));
        QCOMPARE(QStringFromUnicode(ToUnicode(Form().edBeforeRewrite->GetText(), TextEncoding::Utf8)),
                 Text(u"あ\r\n"));

        Form().acReopenInOtherEncoding->trigger();
        Settle();
        QCOMPARE(EncodingShown(), QStringLiteral("Shift_JIS"));
        QCOMPARE(BreaksShown(), QStringLiteral("LF"));
        QCOMPARE(Form().TextEncodingOfBefore(), TextEncoding::Cp932);
        QCOMPARE(Form().acReopenInOtherEncoding->text(), Text(u"UTF-8 で開き直す"));
        // The same bytes, now read as CP932; saved back they are the file's.
        QVERIFY(Rewrite({"nothing-here=x"}).isEmpty());
        Save();
        QCOMPARE(Bytes(path), bytes);

        Form().acReopenInOtherEncoding->trigger();
        Settle();
        QCOMPARE(EncodingShown(), QStringLiteral("UTF-8"));
    }

    void reopenAsksBeforeItThrowsAwayAChangedText() {
        const QString path = Path(QStringLiteral("edited.txt"));
        Write(path, "abc\n");
        Open(path);
        QCOMPARE(EncodingShown(), QStringLiteral("Shift_JIS"));
        Form().edBeforeRewrite->SetCaretPosition(0);
        Form().edBeforeRewrite->InsertText("typed ");
        const std::string edited = Form().edBeforeRewrite->GetText();
        {
            MessageBoxAnswerer boxes({kNo});
            Form().acReopenInOtherEncoding->trigger();
            Settle();
            QCOMPARE(boxes.Texts().size(), 1);
            QVERIFY2(
                boxes.Texts().front().startsWith(Text(
                    u"置換前テキストは開いた後に変更されています。変更を破棄して UTF-8 で開き直しますか？")),
                qPrintable(boxes.Texts().front()));
            QCOMPARE(boxes.Boxes().front().defaultButton, kNo);
        }
        QCOMPARE(Form().edBeforeRewrite->GetText(), edited);
        QCOMPARE(EncodingShown(), QStringLiteral("Shift_JIS"));
        {
            MessageBoxAnswerer boxes({kYes});
            Form().acReopenInOtherEncoding->trigger();
            Settle();
            QCOMPARE(boxes.Texts().size(), 1);
        }
        QCOMPARE(Form().edBeforeRewrite->GetText(), std::string("abc\r\n"));
        QCOMPARE(EncodingShown(), QStringLiteral("UTF-8"));
    }

    void aUtf8TextIsRewrittenInUtf8() {
        if (!ReportTakesUtf8()) QSKIP("the rewrite's report does not take UTF-8 texts in this build");
        // The "{" after "あ" is a character of its own in UTF-8 (read as CP932 it would be a trail byte).
        const QString path = Path(QStringLiteral("title.html"));
        Write(path, Utf8(u"<h1>あ{$title}</h1>\n<p>{$TITLE}</p>\n"));
        Open(path);
        QVERIFY(Rewrite({Ansi(u"{$title}=題名")}).isEmpty());
        QCOMPARE(Form().PageControl1->currentWidget(), Form().tsAfterRewrite);
        Save();
        QCOMPARE(Bytes(path), Utf8(u"<h1>あ題名</h1>\n<p>題名</p>\n"));
    }

    void aPairTheTextCannotHoldStopsTheRewrite() {
        const QString path = Path(QStringLiteral("u.html"));
        Write(path, Utf8(u"あ{$a}\n"));
        Open(path);
        Form().edAfterRewrite->SetText("earlier");
        Form().PageControl1->setCurrentWidget(Form().TabSheet1);
        // The second row's replacement ends in a lead byte with nothing after it: no CP932 character,
        // so no UTF-8 one either.
        const Lines pairs{"{$a}=x", "b=\x82"};
        const QStringList boxes = Rewrite(pairs);
        QCOMPARE(boxes.size(), 1);
        QVERIFY2(boxes.front().contains(u'2'), qPrintable(boxes.front()));
        QCOMPARE(Form().edAfterRewrite->GetText(), std::string("earlier"));
        QCOMPARE(Form().PageControl1->currentWidget(), Form().TabSheet1);
        QCOMPARE(Form().ValueListEditor1->Strings(), pairs);
        // The same pairs on a CP932 text are the text's own bytes: they rewrite it.
        Form().acReopenInOtherEncoding->trigger();
        Settle();
        QCOMPARE(Form().TextEncodingOfBefore(), TextEncoding::Cp932);
        QVERIFY(Rewrite(pairs).isEmpty());
        QCOMPARE(Form().PageControl1->currentWidget(), Form().tsAfterRewrite);
    }

    void theTagsOfAUtf8TextAreListedInTheGrid() {
        const QString path = Path(QStringLiteral("tags.html"));
        Write(path, Utf8(u"<p>{$名前}</p><p>あ{$title}</p>{$名前}"));
        Open(path);
        Form().tbSearchRewriteTags->trigger();
        QCOMPARE(Form().ValueListEditor1->Strings(), (Lines{Ansi(u"{$名前}= "), "{$title}= "}));

        // A tag CP932 cannot hold is named in a box; the grid stays as it was.
        Write(path, Utf8(u"{$a}{$b\U0001F600}"));
        Open(path);
        MessageBoxAnswerer boxes;
        Form().tbSearchRewriteTags->trigger();
        QCOMPARE(boxes.Texts().size(), 1);
        QVERIFY2(boxes.Texts().front().contains(QStringLiteral("U+1F600")),
                 qPrintable(boxes.Texts().front()));
        QCOMPARE(Form().ValueListEditor1->Strings(), (Lines{Ansi(u"{$名前}= "), "{$title}= "}));
    }

    void theFindBarFindsInTheTextsEncoding() {
        const QString path = Path(QStringLiteral("find.html"));
        Write(path, Utf8(u"あ{$title} ＡＢ\n"));
        Open(path);
        Form().acFind->trigger();
        Form().edFindText->setText(QStringLiteral("{$TITLE}"));
        QVERIFY(Form().FindNext());
        QCOMPARE(Form().edBeforeRewrite->SelectedText(), std::string("{$title}"));
        Form().edFindText->setText(Text(u"ａｂ"));
        QVERIFY(Form().FindNext());
        QCOMPARE(Form().edBeforeRewrite->SelectedText(), Utf8(u"ＡＢ"));
        // A character CP932 cannot hold is found in a UTF-8 text.
        Write(path, Utf8(u"x\U0001F600y"));
        Open(path);
        Form().edFindText->setText(Text(u"\U0001F600"));
        QVERIFY(Form().FindNext());
        QCOMPARE(Form().edBeforeRewrite->SelectedText(), Utf8(u"\U0001F600"));
    }
};

QTEST_MAIN(EncodingTest)
#include "EncodingTest.moc"
