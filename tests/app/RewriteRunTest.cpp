// The rewrite as the window runs it on its worker: the same after-text, row badges, left-over tags and
// tint as the rewrite gives, the commands that would change its inputs or output disabled while it
// runs, a bar with Cancel for a rewrite that takes a while, Cancel and a close leaving the window as
// it was, the worker's errors in the error box, and a pair list of 10,000 rows.

#include <QAction>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <functional>
#include <memory>
#include <new>

#include "app/Form1.h"
#include "qtplatform/Editor.h"
#include "qtplatform/ValueListEditor.h"
#include "qtplatform/core/EditorBuffer.h"
#include "rewrite/Rewrite.h"
#include "rewrite/RewriteChanges.h"
#include "rewrite/RewriteReport.h"
#include "settings/QtText.h"
#include "tests/support/Dialogs.h"
#include "tests/support/GatedRewrite.h"
#include "tests/support/QtTestText.h"
#include "tests/support/TempFolder.h"
#include "textutil/Exception.h"

using namespace kotobane;

namespace {

using testsupport::Ansi;
using testsupport::GatedRewriteWork;
using testsupport::MessageBoxAnswerer;
using testsupport::RewriteGate;
using testsupport::SeenBox;
using testsupport::Text;
using Lines = std::vector<std::string>;

// What a user sees of the window that a rewrite may change.
struct Looks {
    std::string after;
    std::vector<EditorMark> marks;
    bool canUndo = false;
    Lines pairs;
    QStringList badges;
    QStringList leftover;
    QWidget* page = nullptr;

    // Of takes a snapshot of everything a rewrite could change. A row with no note gets "-" as its
    // badge, so a note that appears or disappears shows up as a difference.
    static Looks Of(TForm1& form) {
        Looks looks{form.edAfterRewrite->GetText(),
                    form.edAfterRewrite->ChangeMarks(),
                    form.edAfterRewrite->CanUndo(),
                    form.ValueListEditor1->Strings(),
                    {},
                    {},
                    form.PageControl1->currentWidget()};
        for (int row = 0; row < static_cast<int>(looks.pairs.size()); ++row) {
            const TValueListEditor::RowNote* note = form.ValueListEditor1->NoteOf(row);
            looks.badges << (note != nullptr ? note->badge : QStringLiteral("-"));
        }
        for (int i = 0; i < form.LeftoverTagList->count(); ++i)
            looks.leftover << form.LeftoverTagList->item(i)->text();
        return looks;
    }
    void Compare(const Looks& other) const {
        QCOMPARE(after, other.after);
        QCOMPARE(marks, other.marks);
        QCOMPARE(canUndo, other.canUndo);
        QCOMPARE(pairs, other.pairs);
        QCOMPARE(badges, other.badges);
        QCOMPARE(leftover, other.leftover);
        QCOMPARE(page, other.page);
    }
};

}  // namespace

Q_DECLARE_METATYPE(Lines)

class RewriteRunTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TForm1> FForm;
    // FForm exists only between init and cleanup, so Form is for use inside a test only.
    TForm1& Form() { return *FForm; }

    // The commands a running rewrite keeps from the user.
    QList<QAction*> LockedCommands() {
        TForm1& form = Form();
        // Save As is left out: a running rewrite leaves it as it was, and one test checks exactly
        // that.
        return {form.tbRewrite,           form.tbNewFile,  form.tbOpenFile,
                form.tbSearchRewriteTags, form.tbGetColor, form.tbOpenPairFile};
    }
    QList<QWidget*> LockedControls() {
        TForm1& form = Form();
        return {form.ValueListEditor1, form.edBeforeRewrite, form.edAfterRewrite};
    }

    // Presses F5's command, answers its question with Yes and the further boxes as given, and runs
    // `during` once the worker has started.
    QList<SeenBox> Rewrite(const std::function<void()>& during = {}, QStringList moreAnswers = {}) {
        // The first answer is Yes to F5's question; the further answers go to the boxes that
        // follow, in order.
        QStringList answers{Text(u"はい(&Y)")};
        answers << moreAnswers;
        MessageBoxAnswerer boxes(answers);
        // trigger() returns only once the rewrite has ended, and its event loop keeps running
        // meanwhile, so a 5 ms timer is what lets `during` run while the worker is busy.
        QTimer watch;
        bool ran = false;
        if (during) {
            connect(&watch, &QTimer::timeout, this, [&] {
                // `ran` makes `during` run once only, even if a timeout is already queued when
                // stop is called.
                if (ran || !Form().RewriteRunning()) return;
                ran = true;
                watch.stop();
                during();
            });
            watch.start(5);
        }
        Form().tbRewrite->trigger();
        // QVERIFY returns from the function it sits in, so it is wrapped in a lambda that returns
        // void, because Rewrite itself returns a value.
        if (during) [&] { QVERIFY2(ran, "the rewrite ended before it was seen running"); }();
        return boxes.Boxes();
    }

    // Sets the window up with an earlier result: a rewrite done, and the after-editor edited since.
    void EarlierRewrite() {
        // After this the window shows the first rewrite's result, but its text, pairs, row note
        // and page have all changed since; a rewrite that is cancelled or fails must leave all of
        // it as it is.
        TForm1& form = Form();
        form.edBeforeRewrite->SetText(std::string("{$a} and {$b}\r\nA."));
        form.ValueListEditor1->SetStrings({"{$a}=one", "zz=none"});
        Rewrite();
        form.edBeforeRewrite->SetText(std::string("a new text {$a}"));
        form.ValueListEditor1->SetStrings({"{$a}=two", "new=old"});
        // A hand-made note marks row 0 with the badge "前回" and no idle tint, so a note the rewrite
        // replaced would be seen.
        form.ValueListEditor1->SetRowNotes({{"{$a}=two", Text(u"前回"), false, QString(), {}}});
        form.PageControl1->setCurrentWidget(form.TabSheet1);
    }

private slots:
    // Each test gets a fresh window, shown and exposed before it starts.
    void init() {
        FForm = std::make_unique<TForm1>();
        FForm->show();
        QVERIFY(QTest::qWaitForWindowExposed(FForm.get()));
    }
    void cleanup() { FForm.reset(); }

    void givesTheRewritesTextBadgesTagsAndTint_data() {
        QTest::addColumn<std::string>("before");
        QTest::addColumn<Lines>("pairs");
        QTest::newRow("counts and an idle row")
            << std::string("aaa b {$left}") << Lines{"a=x", "zz=y", "B=c"};
        // 表 is 95 5C: its trail byte is a backslash.
        QTest::newRow("refused trail bytes") << Ansi(u"表\\表") << Lines{"\\=/"};
        QTest::newRow("interacting rows") << std::string("{$a}\r\n{$c}") << Lines{"{$a}=x{$b}", "{$b}=y"};
        // ";" turns into a lone LF and "c" into a lone CR, so the editor's line breaks differ from
        // the result's; the checks therefore go through NormalisedLineBreaks and
        // MarksAfterLineBreaks.
        QTest::newRow("lone line breaks put in") << std::string("a;b;c {$t}") << Lines{";=\n", "c=\r"};
        // "=x" has no target, so its note must carry an empty badge.
        QTest::newRow("a row without a target") << std::string("abc") << Lines{"=x", "b=B"};
        QTest::newRow("no pairs") << std::string("{$t}") << Lines{};
    }
    void givesTheRewritesTextBadgesTagsAndTint() {
        QFETCH(std::string, before);
        QFETCH(Lines, pairs);
        TForm1& form = Form();
        form.edBeforeRewrite->SetText(before);
        form.ValueListEditor1->SetStrings(pairs);
        const QList<SeenBox> boxes = Rewrite();
        // Only F5's question was asked, so no error box came.
        QCOMPARE(boxes.size(), 1);

        // What the rewrite and its passes give, one after the other on this thread.
        const std::string result = TForm1::RewriteText(before, pairs);
        const std::string shown = EditorBuffer::NormalisedLineBreaks(result);
        QCOMPARE(form.edAfterRewrite->GetText(), shown);
        std::vector<EditorMark> marks;
        // The changed ranges are offsets in the raw result; MarksAfterLineBreaks moves them to
        // where they fall once the editor has normalised the line breaks.
        for (const ChangedRange& range : ChangedRanges(before, pairs))
            marks.push_back({range.start, range.end});
        QCOMPARE(form.edAfterRewrite->ChangeMarks(), MarksAfterLineBreaks(result, marks));
        const std::vector<PairOutcome> counts = CountPairs(before, pairs);
        for (std::size_t row = 0; row < pairs.size(); ++row) {
            const TValueListEditor::RowNote* note = form.ValueListEditor1->NoteOf(static_cast<int>(row));
            QVERIFY(note != nullptr);
            if (SplitPairLine(pairs[row]).target.empty()) {
                QVERIFY(note->badge.isEmpty());
                continue;
            }
            // The badge carries the count followed by 件; in the first row "aaa" with a=x gives
            // "3件".
            QVERIFY2(note->badge.contains(QStringLiteral("%1").arg(counts[row].count) + Text(u"件")),
                     qPrintable(note->badge));
            // A row with no match gets the idle tint, as zz=y does in the first row.
            QCOMPARE(note->idle, counts[row].count == 0);
        }
        const std::vector<LeftoverTag> tags = LeftoverTags(result);
        QCOMPARE(form.LeftoverTagList->count(), static_cast<int>(tags.size()));
        // Each list item ends with its tag converted from CP932, so the tags are checked in order
        // against the end of each item's text.
        for (std::size_t i = 0; i < tags.size(); ++i)
            QVERIFY(form.LeftoverTagList->item(static_cast<int>(i))
                        ->text()
                        .endsWith(QStringFromCp932(tags[i].tag)));
        QCOMPARE(form.PageControl1->currentWidget(), form.tsAfterRewrite);
        // One undo step.
        QVERIFY(form.edAfterRewrite->CanUndo());
        // A rewrite of a moment shows no bar.
        QVERIFY(!form.RewriteBar->isVisible());
    }

    void aRewriteThatTakesAWhileShowsItsProgressAndLocksItsInputs() {
        TForm1& form = Form();
        EarlierRewrite();
        const auto gate = std::make_shared<RewriteGate>();
        // The gated work holds the worker until the gate opens, so the running state can be
        // checked at leisure.
        form.FRewriteWork = GatedRewriteWork(gate);
        QAction* saveAs = form.tbSaveFileAs;
        const bool saveAsEnabled = saveAs->isEnabled();
        Rewrite([&] {
            // Whatever fails here, the rewrite goes on to its end.
            const std::unique_ptr<RewriteGate, void (*)(RewriteGate*)> release(
                gate.get(), [](RewriteGate* g) { g->open = true; });
            for (QAction* action : LockedCommands())
                QVERIFY2(!action->isEnabled(), qPrintable(action->objectName()));
            for (QWidget* widget : LockedControls())
                QVERIFY2(!widget->isEnabled(), qPrintable(widget->objectName()));
            QVERIFY(!form.RecentPairMenu->isEnabled());
            QVERIFY(!form.acceptDrops());
            QCOMPARE(saveAs->isEnabled(), saveAsEnabled);
            // F5 again starts nothing.
            form.tbRewriteClick();
            // The bar appears only after the rewrite has run for a while, so it is awaited for up
            // to 5 seconds.
            QVERIFY(QTest::qWaitFor([&] { return form.RewriteBar->isVisible(); }, 5000));
            QCOMPARE(form.lbRewriteState->text(), Text(u"書き換えています..."));
            QCOMPARE(form.btCancelRewrite->text(), Text(u"キャンセル"));
            QVERIFY(form.btCancelRewrite->isEnabled());
            QTRY_COMPARE(form.RewriteProgress->value(), 250);
        });
        QVERIFY(!form.RewriteRunning());
        QVERIFY(!form.RewriteBar->isVisible());
        for (QAction* action : LockedCommands())
            QVERIFY2(action->isEnabled(), qPrintable(action->objectName()));
        for (QWidget* widget : LockedControls())
            QVERIFY2(widget->isEnabled(), qPrintable(widget->objectName()));
        QVERIFY(form.RecentPairMenu->isEnabled());
        QVERIFY(form.acceptDrops());
        // "a new text {$a}" with {$a}=two and new=old gives "a old text two", which also shows
        // that the second F5 press started no second rewrite.
        QCOMPARE(form.edAfterRewrite->GetText(), std::string("a old text two"));
        // Row 0, {$a}=two, matched once.
        QCOMPARE(form.ValueListEditor1->NoteOf(0)->badge, Text(u"1件"));
    }

    void cancelLeavesTheWindowAsItWas_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("the button") << "button";
        QTest::newRow("Escape") << "Escape";
    }
    void cancelLeavesTheWindowAsItWas() {
        QFETCH(QString, how);
        TForm1& form = Form();
        EarlierRewrite();
        const Looks before = Looks::Of(form);
        const auto gate = std::make_shared<RewriteGate>();
        form.FRewriteWork = GatedRewriteWork(gate);
        Rewrite([&] {
            // Whatever fails here, the rewrite ends.
            const std::unique_ptr<TForm1, void (*)(TForm1*)> stop(&form,
                                                                  [](TForm1* f) { f->CancelRewrite(); });
            QVERIFY(QTest::qWaitFor([&] { return form.RewriteBar->isVisible(); }, 5000));
            if (how == "button") {
                QTest::mouseClick(form.btCancelRewrite, Qt::LeftButton);
            } else {
                // The Escape key reaches the form only once its window is active, hence the wait.
                form.activateWindow();
                QVERIFY(QTest::qWaitForWindowActive(&form));
                QTest::keyClick(&form, Qt::Key_Escape);
            }
        });
        // The cancel reached the work while it still waited at the gate.
        QVERIFY(gate->stopped.load());
        before.Compare(Looks::Of(form));
        QVERIFY(!form.RewriteBar->isVisible());
        for (QAction* action : LockedCommands()) QVERIFY(action->isEnabled());
        // The next rewrite runs as ever.
        form.FRewriteWork = RewriteWithRowNotes;
        Rewrite();
        QCOMPARE(form.edAfterRewrite->GetText(), std::string("a old text two"));
    }

    void aCloseDuringARewriteCancelsItThenCloses() {
        TForm1& form = Form();
        EarlierRewrite();
        const Looks before = Looks::Of(form);
        const auto gate = std::make_shared<RewriteGate>();
        form.FRewriteWork = GatedRewriteWork(gate);
        // `closed` starts as true, so seeing false proves that close itself declined.
        bool closed = true;
        // The pair list was typed, not saved: the close asks about it once the rewrite has stopped.
        const QList<SeenBox> boxes = Rewrite([&] { closed = form.close(); }, {Text(u"いいえ(&N)")});
        QVERIFY(!closed);  // not at once: the rewrite stops first
        QVERIFY(gate->stopped.load());
        // The two boxes are F5's question and then the close's question about saving the pair
        // list, answered with No.
        QCOMPARE(boxes.size(), 2);
        QVERIFY(boxes[1].text.contains(Text(u"置換リストをファイルに保存しますか")));
        // The window did close, after the rewrite stopped and the question was answered.
        QVERIFY(!form.isVisible());
        before.Compare(Looks::Of(form));
    }

    void theWorkersErrorsReachTheErrorBox_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("message");
        // The expected message is what bad_alloc reports, converted from the local 8-bit encoding.
        QTest::newRow("out of memory") << "bad_alloc" << QString::fromLocal8Bit(std::bad_alloc().what());
        QTest::newRow("the program's exception") << "Exception" << Text(u"書き換えられません");
    }
    void theWorkersErrorsReachTheErrorBox() {
        QFETCH(QString, kind);
        QFETCH(QString, message);
        TForm1& form = Form();
        EarlierRewrite();
        const Looks before = Looks::Of(form);
        // This work throws on the worker; the error must reach the window's thread and appear
        // there in the error box.
        form.FRewriteWork = [kind](std::string_view, const std::vector<std::string>&, TextEncoding,
                                   const RewriteProgress&) -> std::optional<RewriteOutcome> {
            if (kind == "bad_alloc") throw std::bad_alloc();
            throw Exception(Ansi(u"書き換えられません"));
        };
        const QList<SeenBox> boxes = Rewrite();
        // The second box is the error, with the Critical icon, after F5's question.
        QCOMPARE(boxes.size(), 2);
        QCOMPARE(boxes[1].text, message);
        QCOMPARE(boxes[1].icon, QMessageBox::Critical);
        // A failed rewrite leaves the window as it was and unlocks every input.
        before.Compare(Looks::Of(form));
        QVERIFY(!form.RewriteRunning());
        for (QAction* action : LockedCommands()) QVERIFY(action->isEnabled());
        for (QWidget* widget : LockedControls()) QVERIFY(widget->isEnabled());
    }

    void aListOfTenThousandRowsOpensAndRewrites() {
        TForm1& form = Form();
        testsupport::TempFolder folder;
        std::string file;
        Lines pairs;
        // Row i maps {$tag<i>} to 値 followed by i; the file holds the same lines, each ending in
        // CR LF.
        for (int i = 0; i < 10000; ++i) {
            pairs.push_back("{$tag" + std::to_string(i) + "}=" + Ansi(u"値") + std::to_string(i));
            file += pairs.back() + "\r\n";
        }
        testsupport::Write(QString::fromStdString(folder.Path("pairs.txt")), file);
        form.OpenPairFile(folder.Path("pairs.txt"));
        QCOMPARE(form.ValueListEditor1->Strings(), pairs);
        QCOMPARE(form.ValueListEditor1->model()->rowCount(), 10000);

        // An edit of the last row, as typed.
        form.ValueListEditor1->SetValueAt(9999, "last");
        pairs[9999] = "{$tag9999}=last";
        QCOMPARE(form.ValueListEditor1->Strings()[9999], pairs[9999]);

        // {$TAG42} in upper case still matches row 42, which is counted once; {$other} has no row
        // and stays behind as the one left-over tag.
        const std::string before = "{$tag0} {$TAG42} {$tag9999} {$other}\r\n";
        form.edBeforeRewrite->SetText(before);
        Rewrite();
        QCOMPARE(form.edAfterRewrite->GetText(), TForm1::RewriteText(before, pairs));
        QCOMPARE(form.ValueListEditor1->NoteOf(42)->badge, Text(u"1件"));
        // Row 43's tag is not in the text, so the row is tinted idle.
        QVERIFY(form.ValueListEditor1->NoteOf(43)->idle);
        QCOMPARE(form.LeftoverTagList->count(), 1);
    }
};

QTEST_MAIN(RewriteRunTest)
#include "RewriteRunTest.moc"
