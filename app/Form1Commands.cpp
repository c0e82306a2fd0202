// The window's commands on the pair grid and the editors: rewrite, tag listing, colour code, About.

#include <QClipboard>
#include <QColorDialog>
#include <QGuiApplication>
#include <QTabWidget>
#include <utility>

#include "app/Form1.h"
#include "kotobane/Version.h"
#include "qtplatform/Editor.h"
#include "qtplatform/MessageBoxes.h"
#include "qtplatform/ValueListEditor.h"
#include "rewrite/PairList.h"
#include "rewrite/Rewrite.h"
#include "rewrite/RewriteChanges.h"
#include "rewrite/TagList.h"
#include "settings/QtText.h"

namespace kotobane {

namespace {

// The rows the tag listing would reset although a value was typed into them: every row keyed by a tag
// of the text whose value is neither empty nor the listing's one space, with its line, in row order.
std::vector<std::pair<std::size_t, std::string>> TypedTagRows(std::string_view text, const PairList& pairs) {
    std::vector<bool> listed(pairs.Count(), false);
    std::size_t pos = 0;
    std::string name;
    while (NextTag(text, pos, name)) {
        if (name.empty()) continue;
        const std::ptrdiff_t row = pairs.IndexOfName("{$" + name + "}");
        if (row >= 0) listed[static_cast<std::size_t>(row)] = true;
    }
    std::vector<std::pair<std::size_t, std::string>> typed;
    for (std::size_t row = 0; row < listed.size(); ++row) {
        if (!listed[row]) continue;
        const std::string& line = pairs.Lines()[row];
        const std::string_view value = std::string_view(line).substr(PairList::KeyOf(line).size() + 1);
        if (!value.empty() && value != " ") typed.emplace_back(row, line);
    }
    return typed;
}

}  // namespace

std::string TForm1::RewriteText(std::string_view text, const std::vector<std::string>& pairs) {
    return kotobane::RewriteText(text, pairs);
}

std::string TForm1::CutNextTag(std::string& text) {
    return kotobane::CutNextTag(text);
}

void TForm1::tbRewriteClick() {
    if (RewriteRunning()) return;
    if (ConfirmBox(Cp932FromUnicode(u"書換を開始します")) == Confirmation::Stop) return;
    // What is still being typed into the grid belongs to the pairs.
    ValueListEditor1->PostEdit();
    // The pairs in the text's encoding; a pair it cannot hold stops here, before anything changes.
    const TextEncoding encoding = TextEncodingOfBefore();
    const std::vector<std::string> pairLines = ValueListEditor1->Strings();
    std::optional<OutcomeView> view;
    std::optional<RewriteOutcome> outcome =
        RunRewrite(edBeforeRewrite->GetText(), PairLinesForText(), encoding, &view);
    // Cancelled: the grid and the after-editor stay as they were.
    if (!outcome) return;
    if (view)
        ShowRewriteOutcome(std::move(*outcome), std::move(*view), pairLines);
    else
        ShowRewriteOutcome(std::move(*outcome), pairLines, encoding);
}

std::vector<EditorMark> TForm1::ChangeMarks(const std::string& result,
                                            const std::vector<ChangedRange>& ranges) {
    return ChangeMarksOf(result, ranges);
}

void TForm1::tbSearchRewriteTagsClick() {
    ValueListEditor1->PostEdit();
    // The tags of the text as the grid holds them: CP932.
    const std::string text = TagTextForGrid(edBeforeRewrite->GetText(), TextEncodingOfBefore());
    // Listing puts one space into every listed row; values typed there are lost only after a Yes. A No
    // lists the new tags all the same and gives the typed rows back as they were.
    std::vector<std::pair<std::size_t, std::string>> kept = TypedTagRows(text, ValueListEditor1->Pairs());
    if (!kept.empty() &&
        ConfirmBoxDefaultNo(
            Cp932FromUnicode(u"タグを列挙すると、入力済みの置換文字列 ") + std::to_string(kept.size()) +
            Cp932FromUnicode(u" 件が半角スペースに戻ります。\r\n\r\n"
                             u"入力済みの置換文字列を消してよろしいですか？\r\n"
                             u"（「いいえ」で入力済みの置換文字列を残します）")) == BoxAnswer::Yes)
        kept.clear();
    ValueListEditor1->EditPairs([&text, &kept](PairList& pairs) {
        // Listing only adds rows after the last, so the rows keep their places.
        const auto giveBack = [&kept, &pairs] {
            for (auto& [row, line] : kept) pairs.SetLine(row, std::move(line));
        };
        try {
            ListTags(text, pairs);
        } catch (...) {
            giveBack();
            throw;
        }
        giveBack();
    });
    QGuiApplication::clipboard()->setText(QStringFromCp932(ClipboardText(ValueListEditor1->Pairs())));
}

void TForm1::tbGetColorClick() {
    ColorDialog1->setCurrentColor(FLastColor);
    if (ColorDialog1->exec() != QDialog::Accepted) return;
    FLastColor = ColorDialog1->selectedColor();
    ValueListEditor1->PostEdit();
    const std::string code =
        ColorCode(static_cast<unsigned>(FLastColor.red()), static_cast<unsigned>(FLastColor.green()),
                  static_cast<unsigned>(FLastColor.blue()));
    ValueListEditor1->SetValue(ValueListEditor1->CurrentKey(), code);
}

void TForm1::tbAboutClick() {
    ShowPlainBox(Cp932FromUnicode(u"テキスト書換ツール Kotobane\nバージョン ") + KOTOBANE_VERSION +
                 Cp932FromUnicode(u"\n\n"
                                  u"置換対象語と置換文字列の一覧で Shift-JIS のテキストを書き換えます。\n"
                                  u"Qt 6 で作られています。"));
}

}  // namespace kotobane
