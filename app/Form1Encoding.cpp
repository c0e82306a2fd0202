// The before-text's encoding in the window: the status bar that shows it with the text's line breaks,
// the reopen in the other encoding, and the grid's pairs and tags carried between the grid's CP932 and
// the text's encoding.

#include <QLabel>
#include <QMenu>
#include <QStatusBar>
#include <QToolButton>

#include "app/FileMessages.h"
#include "app/Form1.h"
#include "qtplatform/Editor.h"
#include "qtplatform/FileDialogs.h"
#include "qtplatform/MessageBoxes.h"
#include "qtplatform/ValueListEditor.h"
#include "rewrite/PairEncoding.h"
#include "rewrite/TagList.h"
#include "settings/QtText.h"
#include "textutil/Exception.h"

namespace kotobane {

namespace {

// Only two encodings are toggled: UTF-8 gives CP932, and any other encoding gives UTF-8.
TextEncoding OtherEncoding(TextEncoding encoding) {
    return encoding == TextEncoding::Utf8 ? TextEncoding::Cp932 : TextEncoding::Utf8;
}

QString EncodingText(TextEncoding encoding) {
    return QString::fromLatin1(EncodingName(encoding));
}

// The line breaks of a text as the status bar names them.
std::u16string_view LineBreakText(TLineBreakStyle style) {
    // lbCrLf breaks out to the shared return, so a value outside the listed cases is also shown as
    // "CR+LF".
    switch (style) {
        case TLineBreakStyle::lbLf:
            return u"LF";
        case TLineBreakStyle::lbCr:
            return u"CR";
        case TLineBreakStyle::lbMixed:
            return u"混在";
        case TLineBreakStyle::lbCrLf:
            break;
    }
    return u"CR+LF";
}

// "UTF-8 で開き直す", "Shift_JIS で開き直す".
QString ReopenText(TextEncoding encoding) {
    return EncodingText(encoding) + QStringFromUnicode(u" で開き直す");
}

}  // namespace

// Adds the encoding field, the line-break field and the reopen button as permanent widgets at the
// status bar's right. edBeforeRewrite must exist, because its OnChange is set here.
void TForm1::CreateStatusBar() {
    QStatusBar* bar = statusBar();
    bar->setObjectName(QStringLiteral("StatusBar1"));
    bar->setSizeGripEnabled(true);

    lbEncoding = new QLabel(bar);
    lbEncoding->setObjectName(QStringLiteral("lbEncoding"));
    lbEncoding->setToolTip(QStringFromUnicode(u"置換前テキストの文字コード（右クリックで開き直す）"));
    lbEncoding->setContextMenuPolicy(Qt::CustomContextMenu);
    lbLineBreaks = new QLabel(bar);
    lbLineBreaks->setObjectName(QStringLiteral("lbLineBreaks"));
    lbLineBreaks->setToolTip(QStringFromUnicode(u"置換前テキストの改行コード"));

    // This text is only a starting value; UpdateStatusBar at the end sets it for the actual
    // encoding.
    acReopenInOtherEncoding = new QAction(ReopenText(TextEncoding::Utf8), this);
    acReopenInOtherEncoding->setObjectName(QStringLiteral("acReopenInOtherEncoding"));
    connect(acReopenInOtherEncoding, &QAction::triggered, this,
            [this] { RunGuarded([this] { ReopenInOtherEncoding(); }); });
    tbReopenInOtherEncoding = new QToolButton(bar);
    tbReopenInOtherEncoding->setObjectName(QStringLiteral("tbReopenInOtherEncoding"));
    tbReopenInOtherEncoding->setAutoRaise(true);
    tbReopenInOtherEncoding->setDefaultAction(acReopenInOtherEncoding);

    // Right-clicking the encoding field offers the same action as the button. WA_DeleteOnClose
    // makes each right-click build and discard its own menu.
    connect(lbEncoding, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        auto* menu = new QMenu(this);
        menu->setObjectName(QStringLiteral("EncodingMenu"));
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->addAction(acReopenInOtherEncoding);
        menu->popup(lbEncoding->mapToGlobal(at));
    });

    // Two sunken fields, as a status bar's panels are.
    for (QLabel* field : {lbEncoding, lbLineBreaks}) {
        field->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        field->setContentsMargins(4, 0, 4, 0);
    }
    bar->addPermanentWidget(lbEncoding);
    bar->addPermanentWidget(lbLineBreaks);
    bar->addPermanentWidget(tbReopenInOtherEncoding);
    // Typing, pasting, deleting lines and undo can change the kinds of break the text holds; the
    // editor keeps a count of each, so asking after every edit costs nothing.
    edBeforeRewrite->OnChange = [this](TEditor&) { ShowLineBreaks(); };
    UpdateStatusBar();
}

// Call after the before text's encoding, BOM or file changes. Reopening rereads from disk, so it
// is enabled only while a file name is held.
void TForm1::UpdateStatusBar() {
    const TextEncoding encoding = TextEncodingOfBefore();
    QString shown = EncodingText(encoding);
    if (edBeforeRewrite->Bom()) shown += QStringFromUnicode(u" BOM付き");
    lbEncoding->setText(shown);
    ShowLineBreaks();
    acReopenInOtherEncoding->setText(ReopenText(OtherEncoding(encoding)));
    acReopenInOtherEncoding->setEnabled(!FBeforeFile.empty());
}

void TForm1::ShowLineBreaks() {
    lbLineBreaks->setText(QStringFromUnicode(LineBreakText(edBeforeRewrite->LineBreakStyle())));
}

TextEncoding TForm1::TextEncodingOfBefore() const {
    return edBeforeRewrite->Encoding();
}

bool TForm1::ReadBeforeFile(const std::string& name, std::optional<TextEncoding> encoding,
                            std::string* reason) {
    // Without an encoding, the editor's one-argument load picks one. With one, the file is read in
    // that encoding.
    return encoding ? edBeforeRewrite->LoadFromFile(name, *encoding, reason)
                    : edBeforeRewrite->LoadFromFile(name, reason);
}

void TForm1::NewBeforeForm() {
    // Clearing FBeforeFile disables the reopen command at the next UpdateStatusBar.
    edBeforeRewrite->SetTextForm({});
    FBeforeFile.clear();
    UpdateStatusBar();
}

void TForm1::NewTextForms() {
    NewBeforeForm();
    edAfterRewrite->SetTextForm({});
}

void TForm1::GiveAfterTheBeforeForm() {
    // Copies the before editor's text form to the after editor.
    edAfterRewrite->SetTextForm(edBeforeRewrite->TextForm());
}

// The grid holds its lines as CP932. They are converted into the before text's encoding so they
// compare byte for byte with that text; a CP932 text takes them unchanged.
std::vector<std::string> TForm1::PairLinesForText() const {
    const std::vector<std::string>& lines = ValueListEditor1->Strings();
    const TextEncoding encoding = TextEncodingOfBefore();
    if (encoding == TextEncoding::Cp932) return lines;
    return ConvertPairLines(lines, TextEncoding::Cp932, encoding);
}

// Goes the other way: collects each tag NextTag finds and re-encodes its name as CP932. The tags
// are joined as "{$name}" with nothing between, and all other text is dropped. A CP932 text is
// returned as given.
std::string TForm1::TagTextForGrid(std::string text, TextEncoding encoding) {
    if (encoding == TextEncoding::Cp932) return text;
    std::string tags;
    std::size_t pos = 0;
    std::string name;
    while (NextTag(text, pos, name, encoding)) {
        const std::u16string characters = ToUnicode(name, encoding);
        QStringList lost;
        const std::string held = Cp932FromOutsideText(QStringFromUnicode(characters), &lost);
        if (!lost.isEmpty()) {
            std::string shown;
            for (const QString& character : lost) {
                if (!shown.empty()) shown += ' ';
                // Each character CP932 cannot hold is named by its hex code point in upper case,
                // e.g. "U+20BB7", with blanks between. The throw leaves the grid without a partial
                // list.
                shown += "U+" + QString::number(character.toUcs4().value(0), 16).toUpper().toStdString();
            }
            throw Exception(
                Cp932FromUnicode(u"タグ {$") + Cp932FromUnicode(characters) +
                Cp932FromUnicode(u"} には Shift_JIS で表せない文字があるため、一覧にできません: ") + shown);
        }
        tags += "{$" + held + "}";
    }
    return tags;
}

void TForm1::ReopenInOtherEncoding() {
    if (FBeforeFile.empty()) return;
    const std::string name = FBeforeFile;
    const TextEncoding other = OtherEncoding(TextEncodingOfBefore());
    // The confirm box defaults to No, and any answer but Yes keeps the edited text as it is.
    if (edBeforeRewrite->Modified() &&
        ConfirmBoxDefaultNo(Cp932FromUnicode(u"置換前テキストは開いた後に変更されています。変更を破棄して ") +
                            std::string(EncodingName(other)) +
                            Cp932FromUnicode(u" で開き直しますか？\r\n\r\n[") + ShownPath(name) + "]") !=
            BoxAnswer::Yes)
        return;
    // The same file is read again, forced into the other encoding.
    LoadTextFile(name, other);
}

}  // namespace kotobane
