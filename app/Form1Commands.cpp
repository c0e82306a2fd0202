// The window's commands on the pair grid and the editors: rewrite, tag listing, colour code, About.

#include <QClipboard>
#include <QColorDialog>
#include <QGuiApplication>
#include <QTabWidget>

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

std::string TForm1::RewriteText(std::string_view text, const std::vector<std::string>& pairs) {
    return kotobane::RewriteText(text, pairs);
}

std::string TForm1::CutNextTag(std::string& text) {
    return kotobane::CutNextTag(text);
}

void TForm1::tbRewriteClick() {
    if (ConfirmBox(Cp932FromUnicode(u"書換を開始します")) == Confirmation::Stop) return;
    // What is still being typed into the grid belongs to the pairs.
    ValueListEditor1->PostEdit();
    const std::string before = edBeforeRewrite->GetText();
    std::string result = RewriteAndReport(before);
    std::vector<EditorMark> marks = ChangeMarks(before, result, ValueListEditor1->Strings());
    // One undo step: Ctrl+Z in the after-editor brings back the text it held before.
    edAfterRewrite->ReplaceText(std::move(result));
    edAfterRewrite->SetChangeMarks(std::move(marks));
    PageControl1->setCurrentWidget(tsAfterRewrite);
}

std::vector<EditorMark> TForm1::ChangeMarks(std::string_view before, const std::string& result,
                                            const std::vector<std::string>& pairs) {
    std::string check;
    const std::vector<ChangedRange> ranges = ChangedRanges(before, pairs, &check);
    // The marks belong to the text they were found on; they are left out rather than misplaced.
    if (check != result) return {};
    std::vector<EditorMark> marks;
    marks.reserve(ranges.size());
    for (const ChangedRange& range : ranges) marks.push_back({range.start, range.end});
    // The editor keeps CR LF line breaks: a replacement with a lone CR or LF moves the places after it.
    return MarksAfterLineBreaks(result, std::move(marks));
}

void TForm1::tbSearchRewriteTagsClick() {
    ValueListEditor1->PostEdit();
    const std::string text = edBeforeRewrite->GetText();
    ValueListEditor1->EditPairs([&text](PairList& pairs) { ListTags(text, pairs); });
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
