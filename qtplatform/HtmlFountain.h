#pragma once

// The HTML colouring scheme shared by editors: the lexer and one character format per token kind.
// An editor colours its text with the scheme it is given (TEditor::SetFountain); a change of the
// scheme's formats or words recolours every editor using it.

#include <QObject>
#include <QTextCharFormat>
#include <array>

#include "qtplatform/core/HtmlLexer.h"

namespace kotobane {

class THTMLFountain : public QObject {
    Q_OBJECT
public:
    // A scheme with the program's colours: reserved words fuchsia bold, character references fuchsia,
    // mail addresses teal, quoted strings uncoloured, attributes green bold, attribute values lime
    // bold, tag brackets purple bold, element names olive bold, web addresses blue, "<!--" ... "-->"
    // red and "{$" ... "}" red bold; no background colours.
    explicit THTMLFountain(QObject* parent = nullptr);

    // The format of a token kind; an empty format leaves the text as the editor draws it.
    QTextCharFormat Format(HtmlTokenKind kind) const;
    void SetFormat(HtmlTokenKind kind, const QTextCharFormat& format);

    const HtmlLexer& Lexer() const { return FLexer; }
    void SetReservedWords(std::vector<std::u16string> words);

    // Grows by one with every change of formats or words, so that editors can tell stale colours.
    unsigned Generation() const { return FGeneration; }

signals:
    void Changed();

private:
    void Touch();

    HtmlLexer FLexer;
    std::array<QTextCharFormat, kHtmlTokenKindSlots> FFormats;  // one per token kind
    unsigned FGeneration = 1;
};

}  // namespace kotobane
