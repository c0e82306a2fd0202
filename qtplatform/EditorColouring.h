#pragma once

// The editor's lazy colouring: the colouring scheme's lexer run over the document's blocks, formats
// applied only to the blocks that are painted. Each block's user state holds the lexer state at its
// end; states are valid for the blocks before FValidBlocks and are computed forward on demand, and in
// idle slices in the background, so that a large text opens at once and is never coloured as a whole.
// Private to the editor.

#include <QObject>
#include <QPointer>
#include <QTextBlock>
#include <QTimer>

#include "qtplatform/HtmlFountain.h"

class QTextDocument;

class EditorColouring : public QObject {
    Q_OBJECT
public:
    explicit EditorColouring(QTextDocument* document);

    // The scheme in use, or none (the text stays uncoloured).
    void SetFountain(THTMLFountain* fountain);
    THTMLFountain* Fountain() const { return FFountain; }

    // Applies current formats to the blocks from `first` to `last`, both included.
    void ColourBlocks(QTextBlock first, const QTextBlock& last);

    // The lexer state at the start of a block.
    int StateBefore(const QTextBlock& block);

    // The lexer for token look-ups: the scheme's, or a plain one without a scheme.
    const HtmlLexer& Lexer() const;

    // Forgets every state and colour: the document's text was replaced.
    void Reset();

private:
    void OnContentsChange(int position, int removed, int added);
    void EnsureStates(int blockCount);
    void ComputeInIdleTime();
    void OnFountainChanged();

    QTextDocument* FDocument;
    QPointer<THTMLFountain> FFountain;
    HtmlLexer FPlainLexer;
    int FValidBlocks = 0;  // blocks whose end states are known, counted from the first
    bool FApplying = false;
    QTimer FIdle;
};
