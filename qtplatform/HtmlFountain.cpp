/*
 * Holds a character format for each HTML token kind, together with the lexer that produces those
 * kinds. The constructor fills in the default colours. Each change to a format or to the reserved
 * words raises a generation counter and emits Changed, so colourings made under earlier settings
 * can be told apart from current ones.
 */
#include "qtplatform/HtmlFountain.h"

#include <utility>

namespace kotobane {

namespace {

// Sets only the foreground, plus bold weight when asked; every other property stays unset.
QTextCharFormat Coloured(QColor colour, bool bold) {
    QTextCharFormat format;
    format.setForeground(colour);
    if (bold) format.setFontWeight(QFont::Bold);
    return format;
}

}  // namespace

// A kind not given a format here keeps a default-constructed QTextCharFormat, which is empty, so
// the editor leaves its text plain.
THTMLFountain::THTMLFountain(QObject* parent) : QObject(parent) {
    const QColor fuchsia(0xFF, 0x00, 0xFF), teal(0x00, 0x80, 0x80), green(0x00, 0x80, 0x00);
    const QColor lime(0x00, 0xFF, 0x00), purple(0x80, 0x00, 0x80), olive(0x80, 0x80, 0x00);
    const QColor blue(0x00, 0x00, 0xFF), red(0xFF, 0x00, 0x00);
    FFormats[HtmlTokenKindSlot(HtmlTokenKind::Reserved)] = Coloured(fuchsia, true);
    FFormats[HtmlTokenKindSlot(HtmlTokenKind::CharRef)] = Coloured(fuchsia, false);
    FFormats[HtmlTokenKindSlot(HtmlTokenKind::Mail)] = Coloured(teal, false);
    FFormats[HtmlTokenKindSlot(HtmlTokenKind::Attribute)] = Coloured(green, true);
    FFormats[HtmlTokenKindSlot(HtmlTokenKind::AttributeValue)] = Coloured(lime, true);
    FFormats[HtmlTokenKindSlot(HtmlTokenKind::TagBracket)] = Coloured(purple, true);
    FFormats[HtmlTokenKindSlot(HtmlTokenKind::Element)] = Coloured(olive, true);
    FFormats[HtmlTokenKindSlot(HtmlTokenKind::Url)] = Coloured(blue, false);
    FFormats[HtmlTokenKindSlot(HtmlTokenKind::Comment)] = Coloured(red, false);
    FFormats[HtmlTokenKindSlot(HtmlTokenKind::Placeholder)] = Coloured(red, true);
}

QTextCharFormat THTMLFountain::Format(HtmlTokenKind kind) const {
    return FFormats[HtmlTokenKindSlot(kind)];
}

void THTMLFountain::SetFormat(HtmlTokenKind kind, const QTextCharFormat& format) {
    FFormats[HtmlTokenKindSlot(kind)] = format;
    Touch();
}

void THTMLFountain::SetReservedWords(std::vector<std::u16string> words) {
    FLexer.SetReservedWords(std::move(words));
    Touch();
}

void THTMLFountain::Touch() {
    // The generation is raised before the signal, so receivers already see the new value.
    ++FGeneration;
    emit Changed();
}

}  // namespace kotobane
