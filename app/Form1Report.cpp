// The window's report of a rewrite: counts beside the grid's rows, interacting rows, left-over tags.

#include <QLabel>
#include <QListWidget>
#include <QTabWidget>
#include <QVBoxLayout>
#include <memory>

#include "app/Form1.h"
#include "qtplatform/Editor.h"
#include "qtplatform/ValueListEditor.h"
#include "rewrite/Rewrite.h"
#include "rewrite/RewriteReport.h"
#include "settings/QtText.h"

namespace kotobane {

namespace {

// The tool tip of a row: what it did (the rows it depends on follow when it is shown).
QString RowTip(const PairOutcome& outcome) {
    QString tip = outcome.count > 0
                      ? QStringFromUnicode(u"この行は %1 箇所を置き換えました。").arg(outcome.count)
                      : QStringFromUnicode(u"この行が置き換えた箇所はありません。");
    if (outcome.refused > 0)
        tip += u'\n' + QStringFromUnicode(
                           u"2バイト文字の途中から始まるため置き換えなかった一致が %1 箇所あります"
                           u"（バイト単位で置き換えると文字化けする箇所です）。")
                           .arg(outcome.refused);
    return tip;
}

}  // namespace

void TForm1::CreateReportViews() {
    auto* layout = static_cast<QVBoxLayout*>(tsAfterRewrite->layout());
    lbLeftoverTags =
        new QLabel(QStringFromUnicode(u"置換後に残っているタグ（クリックで移動）"), tsAfterRewrite);
    lbLeftoverTags->setObjectName(QStringLiteral("lbLeftoverTags"));
    lbLeftoverTags->setContentsMargins(4, 2, 4, 0);
    LeftoverTagList = new QListWidget(tsAfterRewrite);
    LeftoverTagList->setObjectName(QStringLiteral("LeftoverTagList"));
    LeftoverTagList->setMaximumHeight(fontMetrics().height() * 6);
    LeftoverTagList->setUniformItemSizes(true);  // one line each: no item is measured to lay the list out
    layout->addWidget(lbLeftoverTags);
    layout->addWidget(LeftoverTagList);
    lbLeftoverTags->hide();
    LeftoverTagList->hide();
    connect(LeftoverTagList, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { GoToLeftoverTag(LeftoverTagList->row(item)); });
    connect(LeftoverTagList, &QListWidget::itemActivated, this,
            [this](QListWidgetItem* item) { GoToLeftoverTag(LeftoverTagList->row(item)); });
}

void TForm1::ShowRewriteOutcome(RewriteOutcome outcome, const std::vector<std::string>& lines,
                                TextEncoding encoding) {
    OutcomeView view = MakeOutcomeView(outcome, encoding);
    ShowRewriteOutcome(std::move(outcome), std::move(view), lines);
}

void TForm1::ShowRewriteOutcome(RewriteOutcome outcome, OutcomeView view,
                                const std::vector<std::string>& lines) {
    const std::vector<PairOutcome>& outcomes = outcome.pairs;
    // The interactions go into a row's tool tip only when it is shown.
    const auto rowInteractions =
        std::make_shared<const std::vector<RowInteractions>>(std::move(outcome.rowInteractions));

    std::vector<TValueListEditor::RowNote> notes(lines.size());
    for (std::size_t row = 0; row < lines.size() && row < outcomes.size(); ++row) {
        TValueListEditor::RowNote& note = notes[row];
        note.line = lines[row];
        if (SplitPairLine(lines[row]).target.empty()) continue;  // a row without a target does nothing
        const PairOutcome& pairOutcome = outcomes[row];
        const bool together = row < rowInteractions->size() && !(*rowInteractions)[row].shown.empty();
        note.badge = QStringFromUnicode(u"%1件").arg(pairOutcome.count);
        if (pairOutcome.refused > 0)
            note.badge += QStringFromUnicode(u"（除外 %1）").arg(pairOutcome.refused);
        if (together) {
            note.badge = QStringFromUnicode(u"※") + note.badge;
            note.moreTip = [rowInteractions, row] {
                return QStringFromCp932(RowInteractionTip((*rowInteractions)[row]));
            };
        }
        note.idle = pairOutcome.count == 0;
        note.tip = RowTip(pairOutcome);
    }
    ValueListEditor1->SetRowNotes(std::move(notes));

    LeftoverTagList->clear();
    for (LeftoverTagEntry& tag : view.tags) {
        auto* item = new QListWidgetItem(std::move(tag.text));
        item->setData(Qt::UserRole, static_cast<qulonglong>(tag.line));
        // The column of the tag in its line, in bytes, and its length in the text.
        item->setData(Qt::UserRole + 1, static_cast<qulonglong>(tag.column));
        item->setData(Qt::UserRole + 2, static_cast<qulonglong>(tag.length));
        LeftoverTagList->addItem(item);
    }
    const bool any = LeftoverTagList->count() > 0;
    lbLeftoverTags->setVisible(any);
    LeftoverTagList->setVisible(any);

    // One undo step: Ctrl+Z in the after-editor brings back the text it held before.
    edAfterRewrite->ReplaceText(std::move(view.text));
    // The result is saved as the before-text's file was: its encoding, byte order mark and line breaks.
    GiveAfterTheBeforeForm();
    edAfterRewrite->SetChangeMarks(std::move(view.marks));
    PageControl1->setCurrentWidget(tsAfterRewrite);
}

void TForm1::GoToLeftoverTag(int row) {
    QListWidgetItem* item = LeftoverTagList->item(row);
    if (item == nullptr) return;
    const std::size_t line = item->data(Qt::UserRole).toULongLong();
    const std::size_t column = item->data(Qt::UserRole + 1).toULongLong();
    const std::size_t length = item->data(Qt::UserRole + 2).toULongLong();
    if (line == 0 || line > edAfterRewrite->LineCount()) return;
    const std::size_t start = edAfterRewrite->LineStart(line - 1) + column;
    PageControl1->setCurrentWidget(tsAfterRewrite);
    edAfterRewrite->SetSelection(start + length, start);
    edAfterRewrite->setFocus();
}

}  // namespace kotobane
