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
    edAfterRewrite->SetText(RewriteAndReport(edBeforeRewrite->GetText()));
    PageControl1->setCurrentWidget(tsAfterRewrite);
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
