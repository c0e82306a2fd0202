// The main window driven as a user drives it: the state at start, and the rewrite, tag and colour
// commands with the boxes answered, the pair grid, the editors, the clipboard and the pages checked.

#include <QApplication>
#include <QClipboard>
#include <QColorDialog>
#include <QHeaderView>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include "app/Form1.h"
#include "kotobane/Version.h"
#include "qtplatform/Editor.h"
#include "qtplatform/MessageBoxes.h"
#include "qtplatform/PageControl.h"
#include "qtplatform/ToolbarIcons.h"
#include "qtplatform/ValueListEditor.h"
#include "settings/QtText.h"
#include "tests/support/Dialogs.h"
#include "tests/support/QtTestText.h"
#include "textutil/CodePage.h"

using namespace kotobane;

using Lines = std::vector<std::string>;
// Registers the row-list type with Qt's metatype system, so the data-driven tests can declare
// Lines columns and read them back with QFETCH.
Q_DECLARE_METATYPE(Lines)

namespace {

using testsupport::Ansi;
using testsupport::MessageBoxAnswerer;
using testsupport::Text;

// These are the Yes and No button labels as the message boxes show them. Answers pick a button by
// this text, and the tests compare box buttons and the default button against the same values.
const QString kYes = Text(u"はい(&Y)");
const QString kNo = Text(u"いいえ(&N)");

// Answers the next colour dialog: picks `colour`, or cancels when it is invalid. Records the colour the
// dialog opened with.
void AnswerColourDialog(QColor colour, QColor* offered) {
    // The callback runs on the next QColorDialog that opens. It records the dialog's colour before
    // changing anything, so `offered` holds the colour the dialog opened with. An invalid QColor()
    // is the signal to cancel instead of choosing.
    testsupport::AnswerNextDialog<QColorDialog>([colour, offered](QColorDialog& dialog) {
        if (offered != nullptr) *offered = dialog.currentColor();
        if (colour.isValid()) {
            dialog.setCurrentColor(colour);
            dialog.accept();
        } else {
            dialog.reject();
        }
    });
}

// Runs the event loop three times so that work queued by a click or key can finish before the test
// checks results. This includes events posted while earlier events are being handled.
void Settle() {
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
}

}  // namespace

// Each test slot gets its own freshly built and shown form from init(), which cleanup() destroys,
// so no grid rows, editor text or chosen colour carry over between tests.
class Form1Test : public QObject {
    Q_OBJECT

    std::unique_ptr<TForm1> FForm;

    // Dereferences FForm, so this is valid only between init() and cleanup().
    TForm1& Form() { return *FForm; }

    // Clicks the toolbar widget that shows the action, as a user would, rather than triggering the
    // action directly. This also checks that the action is on ToolBar1. Settle() lets the command
    // and any boxes it opens run to the end.
    void Click(QAction* button) {
        QWidget* widget = Form().ToolBar1->widgetForAction(button);
        QVERIFY(widget != nullptr);
        QTest::mouseClick(widget, Qt::LeftButton);
        Settle();
    }

private slots:
    // Sets the application title once for the whole run. The about box and the exception box both
    // use it as their caption.
    void initTestCase() { SetApplicationTitle(Ansi(u"テキスト書換ツール Kotobane")); }

    // The window must be exposed before the test continues, so that mouse clicks and key sequences
    // reach real widgets and size checks see laid-out values.
    void init() {
        FForm = std::make_unique<TForm1>();
        FForm->show();
        QVERIFY(QTest::qWaitForWindowExposed(FForm.get()));
    }
    void cleanup() {
        FForm.reset();
        // Removes any message box hook a test left installed, so the next test starts without one.
        SetMessageBoxHook(nullptr);
    }

    // Checks the design values of a fresh window. The window title joins its two parts with " - ",
    // while the application title set in initTestCase joins them with a space.
    void stateAtStart() {
        TForm1& form = Form();
        QCOMPARE(form.objectName(), QString("Form1"));
        QCOMPARE(form.windowTitle(), Text(u"テキスト書換ツール - Kotobane"));
        QCOMPARE(form.size(), QSize(868, 486));
        QCOMPARE(form.pos(), QPoint(0, 0));
        QCOMPARE(form.ValueListEditor1->width(), 306);
        QCOMPARE(form.Splitter1->handleWidth(), 3);
        QVERIFY(!form.Splitter1->childrenCollapsible());
        QCOMPARE(form.PageControl1->currentWidget(), form.TabSheet1);
        QVERIFY(form.PageControl1->documentMode());
        QCOMPARE(form.PageControl1->count(), 2);
        QCOMPARE(form.PageControl1->tabText(0), Text(u"置換前テキスト"));
        QCOMPARE(form.PageControl1->tabText(1), Text(u"置換後テキスト"));
        QCOMPARE(form.edBeforeRewrite->parentWidget(), form.TabSheet1);
        QCOMPARE(form.edAfterRewrite->parentWidget(), form.tsAfterRewrite);
        QVERIFY(form.ValueListEditor1->Strings().empty());
        QCOMPARE(form.findChild<TValueListEditor*>("ValueListEditor1"), form.ValueListEditor1);
        QCOMPARE(form.findChild<TEditor*>("edBeforeRewrite"), form.edBeforeRewrite);
        QCOMPARE(form.findChild<TEditor*>("edAfterRewrite"), form.edAfterRewrite);
        QCOMPARE(form.findChild<QTabWidget*>("PageControl1"), form.PageControl1);
        // Eight pictures match the picture indexes 0 to 7 that theToolbar expects, one per button
        // that is not a separator.
        QCOMPARE(form.ImageList1.size(), 8);
        QCOMPARE(form.edBeforeRewrite->Fountain(), form.HTMLFountain1);
        QCOMPARE(form.edAfterRewrite->Fountain(), form.HTMLFountain1);
        // The after page's editor uses the info background colour, so its colour differs from the
        // before page's editor.
        QCOMPARE(form.edAfterRewrite->Color(), TEditor::InfoBackgroundColor());
        QVERIFY(form.edBeforeRewrite->Color() != form.edAfterRewrite->Color());
    }

    void theToolbar() {
        struct Button {
            const char* name;
            std::u16string_view hint;
            const char* key;  // named in the tool tip after the hint
            int picture;      // the design's picture index; -1 for a separator
        };
        // The rows follow the toolbar's action order. An empty hint marks a separator.
        const Button expected[] = {
            {"tbNewFile", u"新規作成", "Ctrl+N", 7},
            {"tbOpenFile", u"ファイルを開く", "Ctrl+O", 0},
            {"tbSaveFile", u"ファイルを上書き保存", "Ctrl+S", 1},
            {"tbSaveFileAs", u"ファイルを別名で保存", "Ctrl+Shift+S", 6},
            {"ToolButton6", u"", "", -1},
            {"tbSearchRewriteTags", u"書換独自タグを列挙する", "Ctrl+T", 4},
            {"tbGetColor", u"色を選択する", "", 5},
            {"tbRewrite", u"書き換える", "F5", 3},
            {"ToolButton5", u"", "", -1},
            {"tbAbout", u"このツールについて", "F1", 2},
        };
        const QList<QAction*> actions = Form().ToolBar1->actions();
        QCOMPARE(actions.size(), 10);
        for (int i = 0; i < 10; ++i) {
            QCOMPARE(actions[i]->objectName(), QString::fromLatin1(expected[i].name));
            QCOMPARE(actions[i]->isSeparator(), expected[i].hint.empty());
            if (!actions[i]->isSeparator()) {
                const QString key = QString::fromLatin1(expected[i].key);
                QCOMPARE(actions[i]->text(), Text(expected[i].hint));
                // The tool tip is the hint alone when there is no key; otherwise the key follows
                // in brackets. For example, tbRewrite gives its hint followed by " (F5)".
                // tbGetColor has no key, so its shortcut is the empty QKeySequence("").
                QCOMPARE(actions[i]->toolTip(),
                         key.isEmpty() ? Text(expected[i].hint) : Text(expected[i].hint) + " (" + key + ")");
                QCOMPARE(actions[i]->shortcut(), QKeySequence(key));
                auto* button = Form().findChild<QToolButton*>(QString::fromLatin1(expected[i].name));
                QVERIFY(button != nullptr);
                QCOMPARE(button->defaultAction(), actions[i]);
                QVERIFY(!actions[i]->icon().isNull());
                // The icon is compared pixel for pixel with the picture drawn at 16 pixels. The
                // fixed scale of 1.0 keeps the screen's pixel ratio from changing the image.
                QCOMPARE(
                    actions[i]->icon().pixmap(QSize(16, 16), 1.0).toImage(),
                    DrawToolbarPicture(static_cast<ToolbarPictureIndex>(expected[i].picture), 16).toImage());
            }
        }
        QCOMPARE(Form().ToolBar1->iconSize(), QSize(16, 16));
        // 22 high, separators 8 wide.
        QCOMPARE(Form().ToolBar1->height(), 22);
        // The central widget starts right below the 22-pixel toolbar.
        QCOMPARE(Form().centralWidget()->geometry().top(), 22);
        for (QAction* separator : {Form().ToolButton6, Form().ToolButton5})
            QCOMPARE(Form().ToolBar1->widgetForAction(separator)->width(), 8);
        QCOMPARE(Form().ToolBar1->widgetForAction(Form().tbAbout)->height(), 22);
    }

    void thePagesHaveFlatButtonTabs() {
        // qobject_cast gives null if PageControl1 is not a TPageControl, and the test then fails
        // before reading its style.
        auto* pages = qobject_cast<TPageControl*>(Form().PageControl1);
        QVERIFY(pages != nullptr);
        QVERIFY(pages->Style() == TTabStyle::tsFlatButtons);
    }

    // Only Yes runs the rewrite. The answer strings "Escape" and "Close" are passed to
    // MessageBoxAnswerer in the same way as the button labels.
    void rewrite_data() {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("done");
        QTest::newRow("Yes") << kYes << true;
        QTest::newRow("No") << kNo << false;
        QTest::newRow("Escape") << "Escape" << false;
        QTest::newRow("closed") << "Close" << false;
    }
    void rewrite() {
        QFETCH(QString, answer);
        QFETCH(bool, done);
        TForm1& form = Form();
        // Worked case: keys match without regard to case, so {$body} replaces {$BODY}, and abc=x
        // turns both "abc" and "ABC" into x. Once abc=x has done that, no "A" is left for A=never
        // to change. The line break and the katakana pass through untouched.
        const std::string before = Ansi(u"<title>{$title}</title>\r\n<p>{$BODY} アイウ abc ABC</p>");
        form.edBeforeRewrite->SetText(before);
        form.edAfterRewrite->SetText("old");
        form.ValueListEditor1->SetStrings(
            {Ansi(u"{$title}=見出し"), Ansi(u"{$body}=本文"), "abc=x", "A=never"});
        auto boxes = MessageBoxAnswerer::Always(answer);
        Click(form.tbRewrite);
        // Exactly one confirmation box appears, with the same caption and text whatever the
        // answer.
        QCOMPARE(boxes.Seen(), (QList<QStringList>{{Text(u"確認"), Text(u"書換を開始します")}}));
        QCOMPARE(form.edBeforeRewrite->GetText(), before);
        if (done) {
            QCOMPARE(form.edAfterRewrite->GetText(),
                     Ansi(u"<title>見出し</title>\r\n<p>本文 アイウ x x</p>"));
            // A finished rewrite switches to the after page. A refused one leaves "old" in place
            // and the before page showing.
            QCOMPARE(form.PageControl1->currentWidget(), form.tsAfterRewrite);
        } else {
            QCOMPARE(form.edAfterRewrite->GetText(), std::string("old"));
            QCOMPARE(form.PageControl1->currentWidget(), form.TabSheet1);
        }
        // The rewrite reads the grid rows but does not change them.
        QCOMPARE(form.ValueListEditor1->Strings().size(), 4u);
    }

    // F2 opens an editor on the first key cell, and "two" is typed without being committed. The
    // rewrite must commit it first: the grid then holds "two=" with an empty value, so "one two"
    // becomes "one ".
    void rewriteTakesWhatIsStillBeingTypedInTheGrid() {
        TForm1& form = Form();
        form.edBeforeRewrite->SetText("one two");
        TValueListEditor& grid = *form.ValueListEditor1;
        grid.setCurrentIndex(grid.model()->index(0, 0));
        QTest::keyClick(&grid, Qt::Key_F2);
        auto* editor = qobject_cast<QLineEdit*>(grid.indexWidget(grid.currentIndex()));
        QVERIFY(editor != nullptr);
        editor->setText("two");
        auto boxes = MessageBoxAnswerer::Always(kYes);
        Click(form.tbRewrite);
        QCOMPARE(grid.Strings(), Lines{"two="});
        QCOMPARE(form.edAfterRewrite->GetText(), std::string("one "));
    }

    // Worked case: {$title} is listed once even though it appears twice, and "{$}" is not listed.
    // Keys keep the order in which they first appear and get a single space as their value. No box
    // appears because the grid starts empty. The clipboard receives every key, each ending in CR
    // LF.
    void tagListing() {
        TForm1& form = Form();
        form.edBeforeRewrite->SetText("<h1>{$title}</h1>\r\n<p>{$Name}</p>\r\n<i>{$title}</i>\r\n{$}");
        MessageBoxAnswerer boxes;
        Click(form.tbSearchRewriteTags);
        QVERIFY(boxes.Seen().isEmpty());
        QCOMPARE(form.ValueListEditor1->Strings(), (Lines{"{$title}= ", "{$Name}= "}));
        QCOMPARE(QGuiApplication::clipboard()->text(), QString("{$title}\r\n{$Name}\r\n"));
        QCOMPARE(form.PageControl1->currentWidget(), form.TabSheet1);
    }

    // {$TITLE} matches the existing {$title} row without regard to case. That row takes the text's
    // spelling in place. Rows the text does not name stay where they were, and the new key is
    // appended. The clipboard lists every grid key, including keys that are not tags, such as 見出し.
    void tagListingResetsRowsAndListsEveryKey() {
        TForm1& form = Form();
        form.ValueListEditor1->SetStrings({Ansi(u"見出し=x"), "{$title}=Hello", "{$a}=1"});
        form.edBeforeRewrite->SetText(Ansi(u"{$TITLE} {$新規}"));
        // The typed value of {$title} goes only after a Yes (the answers are tried below).
        MessageBoxAnswerer boxes({kYes});
        Click(form.tbSearchRewriteTags);
        QCOMPARE(boxes.Texts().size(), 1);
        QCOMPARE(form.ValueListEditor1->Strings(),
                 (Lines{Ansi(u"見出し=x"), "{$TITLE}= ", "{$a}=1", Ansi(u"{$新規}= ")}));
        QCOMPARE(QGuiApplication::clipboard()->text(), Text(u"見出し\r\n{$TITLE}\r\n{$a}\r\n{$新規}\r\n"));
    }

    // A listing that would put one space over typed values asks first; the default No lists the new
    // tags and leaves the typed rows as they were.
    void tagListingAsksBeforeTypedValuesGo_data() {
        // The box text counts 2 typed values: {$title}=Hello and {$名}=太郎. These are rows the text
        // lists whose value is neither a space nor empty. {$a}= and {$b}= do not count, and x=1 is
        // not a tag in the text. In every case {$b}'s empty value becomes a space.
        QTest::addColumn<Lines>("before");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("answers");
        QTest::addColumn<int>("asked");
        QTest::addColumn<Lines>("after");
        const Lines typed{"{$title}=Hello", "{$a}= ", "{$b}=", Ansi(u"{$名}=太郎"), "x=1"};
        const QString text = Text(u"{$TITLE} {$a} {$b} {$名} {$new} x");
        const Lines reset{"{$TITLE}= ", "{$a}= ", "{$b}= ", Ansi(u"{$名}= "), "x=1", "{$new}= "};
        const Lines kept{"{$title}=Hello", "{$a}= ", "{$b}= ", Ansi(u"{$名}=太郎"), "x=1", "{$new}= "};
        QTest::newRow("Yes resets them") << typed << text << QStringList{kYes} << 1 << reset;
        QTest::newRow("No keeps them") << typed << text << QStringList{kNo} << 1 << kept;
        // Enter takes the box's default button, which is No.
        QTest::newRow("Enter takes the default No") << typed << text << QStringList{"Enter"} << 1 << kept;
        QTest::newRow("Escape keeps them") << typed << text << QStringList{"Escape"} << 1 << kept;
        QTest::newRow("closed keeps them") << typed << text << QStringList{"Close"} << 1 << kept;
        // {$A} matches the {$a}= row and renames it to {$A}. No row holds a typed value, so the
        // question is skipped.
        QTest::newRow("nothing typed: no question")
            << Lines{"{$a}= ", "{$b}=", "x=1"} << QString("{$A}{$b}{$c}") << QStringList{} << 0
            << Lines{"{$A}= ", "{$b}= ", "x=1", "{$c}= "};
        // {$a}=1 is not named in the text, and "title" is a different key from "{$title}". The
        // unclosed "{$" yields no tag, so only {$title} is appended.
        QTest::newRow("typed rows the text does not list: no question")
            << Lines{"{$a}=1", "title=2"} << QString("{$title} {$") << QStringList{} << 0
            << Lines{"{$a}=1", "title=2", "{$title}= "};
    }
    void tagListingAsksBeforeTypedValuesGo() {
        QFETCH(Lines, before);
        QFETCH(QString, text);
        QFETCH(QStringList, answers);
        QFETCH(int, asked);
        QFETCH(Lines, after);
        TForm1& form = Form();
        form.ValueListEditor1->SetStrings(before);
        form.edBeforeRewrite->SetText(Ansi(text.toStdU16String()));
        MessageBoxAnswerer boxes(answers);
        Click(form.tbSearchRewriteTags);
        QCOMPARE(boxes.Texts().size(), asked);
        if (asked > 0) {
            // Only the first box is inspected. It must be a Question with Yes and No, default No,
            // and the count of typed values in its text.
            const testsupport::SeenBox& box = boxes.Boxes()[0];
            QCOMPARE(box.caption, Text(u"確認"));
            QCOMPARE(box.icon, QMessageBox::Question);
            QCOMPARE(box.buttons, (QStringList{kYes, kNo}));
            QCOMPARE(box.defaultButton, kNo);
            QVERIFY2(box.text.contains(Text(u"入力済みの置換文字列 2 件")), qPrintable(box.text));
        }
        QCOMPARE(form.ValueListEditor1->Strings(), after);
    }

    // The question is answered No, so {$a} keeps "typed". {$n} is listed before {$x=y} raises the
    // second box, and that row stays in the grid.
    void tagListingKeepsTypedValuesWhenATagIsRefused() {
        TForm1& form = Form();
        form.ValueListEditor1->SetStrings({"{$a}=typed"});
        form.edBeforeRewrite->SetText("{$A} {$n} {$x=y}");
        MessageBoxAnswerer boxes({kNo});
        Click(form.tbSearchRewriteTags);
        QCOMPARE(boxes.Texts().size(), 2);  // the question, then the refusal
        QCOMPARE(form.ValueListEditor1->Strings(), (Lines{"{$a}=typed", "{$n}= "}));
    }

    // Even with no tags to list, the command rewrites the clipboard from the grid keys. An empty
    // grid leaves empty clipboard text.
    void tagListingWithNothingToListStillFillsTheClipboard() {
        TForm1& form = Form();
        form.ValueListEditor1->SetStrings({"a=1", "b=2"});
        form.edBeforeRewrite->SetText("no tags");
        QGuiApplication::clipboard()->setText("before");
        Click(form.tbSearchRewriteTags);
        QCOMPARE(form.ValueListEditor1->Strings(), (Lines{"a=1", "b=2"}));
        QCOMPARE(QGuiApplication::clipboard()->text(), QString("a\r\nb\r\n"));

        form.ValueListEditor1->SetStrings({});
        Click(form.tbSearchRewriteTags);
        QCOMPARE(QGuiApplication::clipboard()->text(), QString());
    }

    // {$a} is listed before {$x=y} ends the command, so {$b} is never reached. The clipboard keeps
    // "before" because the ending comes before it is written. The box shows the application title
    // and a Critical icon.
    void aTagHoldingEqualsEndsTheCommandInTheExceptionBox() {
        TForm1& form = Form();
        form.edBeforeRewrite->SetText("{$a} {$x=y} {$b}");
        QGuiApplication::clipboard()->setText("before");
        MessageBoxAnswerer boxes;
        Click(form.tbSearchRewriteTags);
        QCOMPARE(boxes.Seen(), (QList<QStringList>{{Text(u"テキスト書換ツール Kotobane"),
                                                    Text(u"キーは等号記号（“=”）を含めません。")}}));
        QCOMPARE(boxes.Icons(), QList<QMessageBox::Icon>{QMessageBox::Critical});
        QCOMPARE(form.ValueListEditor1->Strings(), Lines{"{$a}= "});
        QCOMPARE(QGuiApplication::clipboard()->text(), QString("before"));
        // The window goes on: the next command works.
        form.edBeforeRewrite->SetText("{$c}");
        Click(form.tbSearchRewriteTags);
        // {$c} is appended after the {$a} row that the ended command left behind.
        QCOMPARE(form.ValueListEditor1->Strings(), (Lines{"{$a}= ", "{$c}= "}));
    }

    // The chosen colour replaces the current row's value as "#" followed by upper-case hexadecimal
    // red, green and blue. For example, (0x12, 0xAB, 0x0C) gives #12AB0C.
    void colour_data() {
        QTest::addColumn<Lines>("before");
        QTest::addColumn<int>("row");
        QTest::addColumn<QColor>("chosen");
        QTest::addColumn<Lines>("after");
        QTest::newRow("pure red into the current row")
            << Lines{"a=1", "b=2"} << 1 << QColor(255, 0, 0) << Lines{"a=1", "b=#FF0000"};
        QTest::newRow("hexadecimal digits")
            << Lines{"{$c}= "} << 0 << QColor(0x12, 0xAB, 0x0C) << Lines{"{$c}=#12AB0C"};
        QTest::newRow("an empty grid gets a row with an empty key")
            << Lines{} << 0 << QColor(0, 0, 255) << Lines{"=#0000FF"};
        // An invalid QColor makes AnswerColourDialog cancel the dialog, and the grid stays as it
        // was.
        QTest::newRow("cancelled") << Lines{"a=1"} << 0 << QColor() << Lines{"a=1"};
    }
    void colour() {
        QFETCH(Lines, before);
        QFETCH(int, row);
        QFETCH(QColor, chosen);
        QFETCH(Lines, after);
        TForm1& form = Form();
        form.ValueListEditor1->SetStrings(before);
        form.ValueListEditor1->setCurrentIndex(form.ValueListEditor1->model()->index(row, 0));
        QColor offered;
        AnswerColourDialog(chosen, &offered);
        Click(form.tbGetColor);
        // On a fresh window the dialog opens with black.
        QCOMPARE(offered, QColor(Qt::black));
        QCOMPARE(form.ValueListEditor1->Strings(), after);
    }

    // The colour chosen last is offered again even after later dialogs are cancelled, and a cancel
    // leaves the row's value as it was.
    void theColourDialogOffersTheColourChosenLast() {
        TForm1& form = Form();
        form.ValueListEditor1->SetStrings({"a=1"});
        QColor offered;
        AnswerColourDialog(QColor(0x12, 0x34, 0x56), &offered);
        Click(form.tbGetColor);
        AnswerColourDialog(QColor(), &offered);
        Click(form.tbGetColor);
        QCOMPARE(offered, QColor(0x12, 0x34, 0x56));
        AnswerColourDialog(QColor(), &offered);
        Click(form.tbGetColor);
        QCOMPARE(offered, QColor(0x12, 0x34, 0x56));
        QCOMPARE(form.ValueListEditor1->Strings(), Lines{"a=#123456"});
    }

    void about() {
        MessageBoxAnswerer boxes;
        Click(Form().tbAbout);
        QCOMPARE(boxes.Seen().size(), 1);
        QCOMPARE(boxes.Seen()[0][0], Text(u"テキスト書換ツール Kotobane"));
        // The about text must carry the version string after its label. The box shows no icon.
        QVERIFY(boxes.Seen()[0][1].contains(Text(u"バージョン ") + QStringLiteral(KOTOBANE_VERSION)));
        QVERIFY(!boxes.Seen()[0][1].isEmpty());
        QCOMPARE(boxes.Icons(), QList<QMessageBox::Icon>{QMessageBox::NoIcon});
    }

    // Each key runs its command from the editor, where the user types; the box it asks with is answered No.
    void commandKeys_data() {
        QTest::addColumn<QKeySequence>("key");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("text");  // empty: any text
        QTest::newRow("Ctrl+N new") << QKeySequence(Qt::CTRL | Qt::Key_N) << Text(u"確認")
                                    << Text(u"新規作成しますか？");
        QTest::newRow("F5 rewrite") << QKeySequence(Qt::Key_F5) << Text(u"確認") << Text(u"書換を開始します");
        QTest::newRow("F1 about") << QKeySequence(Qt::Key_F1) << Text(u"テキスト書換ツール Kotobane")
                                  << QString();
    }
    void commandKeys() {
        QFETCH(QKeySequence, key);
        QFETCH(QString, caption);
        QFETCH(QString, text);
        // The window is activated and the editor focused, so the key sequence reaches the
        // shortcuts from where the user types. After each command the editor's text must still be
        // "abc".
        Form().activateWindow();
        Form().edBeforeRewrite->setFocus();
        Form().edBeforeRewrite->SetText("abc");
        auto boxes = MessageBoxAnswerer::Always(caption == Text(u"確認") ? kNo : QStringLiteral("OK"));
        QTest::keySequence(Form().edBeforeRewrite, key);
        Settle();
        QCOMPARE(boxes.Seen().size(), 1);
        QCOMPARE(boxes.Seen()[0][0], caption);
        if (!text.isEmpty()) QCOMPARE(boxes.Seen()[0][1], text);
        QCOMPARE(Form().edBeforeRewrite->GetText(), std::string("abc"));
    }

    void theWindowMethodsDelegateToTheRewrite() {
        // All four spellings of abc are replaced, because keys match without regard to case.
        QCOMPARE(TForm1::RewriteText("ABC abc Abc aBc", {"abc=xyz"}), std::string("xyz xyz xyz xyz"));
        // CutNextTag returns what lies between the first "{$" and the first "}", so a nested "{$"
        // stays inside the tag. It removes everything up to and including that "}" from the text,
        // which drops the leading "x".
        std::string text = "x{$a{$b} rest";
        QCOMPARE(TForm1::CutNextTag(text), std::string("a{$b"));
        QCOMPARE(text, std::string(" rest"));
    }
};

// QTEST_MAIN builds the application and runs every private slot. The moc include is needed because
// the Q_OBJECT class is defined in this file.
QTEST_MAIN(Form1Test)
#include "Form1Test.moc"
