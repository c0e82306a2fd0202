#include "qtplatform/HtmlFountain.h"

#include <utility>

namespace {

QTextCharFormat Coloured(QColor colour, bool bold) {
    QTextCharFormat format;
    format.setForeground(colour);
    if (bold) format.setFontWeight(QFont::Bold);
    return format;
}

std::size_t Index(HtmlTokenKind kind) {
    return static_cast<std::size_t>(kind) & 31;
}

}  // namespace

THTMLFountain::THTMLFountain(QObject* parent) : QObject(parent) {
    const QColor fuchsia(0xFF, 0x00, 0xFF), teal(0x00, 0x80, 0x80), green(0x00, 0x80, 0x00);
    const QColor lime(0x00, 0xFF, 0x00), purple(0x80, 0x00, 0x80), olive(0x80, 0x80, 0x00);
    const QColor blue(0x00, 0x00, 0xFF), red(0xFF, 0x00, 0x00);
    FFormats[Index(HtmlTokenKind::Reserved)] = Coloured(fuchsia, true);
    FFormats[Index(HtmlTokenKind::CharRef)] = Coloured(fuchsia, false);
    FFormats[Index(HtmlTokenKind::Mail)] = Coloured(teal, false);
    FFormats[Index(HtmlTokenKind::Attribute)] = Coloured(green, true);
    FFormats[Index(HtmlTokenKind::AttributeValue)] = Coloured(lime, true);
    FFormats[Index(HtmlTokenKind::TagBracket)] = Coloured(purple, true);
    FFormats[Index(HtmlTokenKind::Element)] = Coloured(olive, true);
    FFormats[Index(HtmlTokenKind::Url)] = Coloured(blue, false);
    FFormats[Index(HtmlTokenKind::Comment)] = Coloured(red, false);
    FFormats[Index(HtmlTokenKind::Placeholder)] = Coloured(red, true);
}

QTextCharFormat THTMLFountain::Format(HtmlTokenKind kind) const {
    return FFormats[Index(kind)];
}

void THTMLFountain::SetFormat(HtmlTokenKind kind, const QTextCharFormat& format) {
    FFormats[Index(kind)] = format;
    Touch();
}

void THTMLFountain::SetReservedWords(std::vector<std::u16string> words) {
    FLexer.SetReservedWords(std::move(words));
    Touch();
}

void THTMLFountain::Touch() {
    ++FGeneration;
    emit Changed();
}
