/*
 * Colours the document's blocks lazily with the fountain's lexer. Each block's user state holds
 * the lexer state at its end, trusted only for blocks numbered below FValidBlocks. Edits lower
 * FValidBlocks to the first edited block and zero the edited blocks' marks. ColourBlocks, called
 * for the blocks being painted, lexes again only the blocks whose mark, start state or validity no
 * longer matches, and a zero-interval single-shot timer pushes the valid states forward in slices
 * of about 20 ms. FApplying is held while formats are written so that the resulting change
 * notifications are not taken as edits.
 */
#include "qtplatform/EditorColouring.h"

#include <QElapsedTimer>
#include <QTextDocument>
#include <QTextLayout>
#include <algorithm>
#include <string_view>

namespace {

// Marks a block whose formats were applied: from which start state and with which scheme generation.
struct ColouredMark : QTextBlockUserData {
    // Edits and the removal of the scheme set generation to 0 so that the block is coloured again
    // when next painted.
    int startState = -1;
    unsigned generation = 0;
};

std::u16string_view View(const QString& text) {
    // Views the string's UTF-16 units without copying, so the view is only usable while that
    // QString lives.
    return {reinterpret_cast<const char16_t*>(text.utf16()), static_cast<std::size_t>(text.size())};
}

}  // namespace

EditorColouring::EditorColouring(QTextDocument* document) : QObject(document), FDocument(document) {
    connect(FDocument, &QTextDocument::contentsChange, this, &EditorColouring::OnContentsChange);
    FIdle.setSingleShot(true);
    // With interval 0 the slice runs as soon as the event loop has no other events, and each
    // start() pushes that back.
    FIdle.setInterval(0);
    connect(&FIdle, &QTimer::timeout, this, &EditorColouring::ComputeInIdleTime);
}

void EditorColouring::SetFountain(THTMLFountain* fountain) {
    // The old scheme's signals are cut first, or its Changed would still reset this colouring.
    if (FFountain) disconnect(FFountain, nullptr, this, nullptr);
    FFountain = fountain;
    if (FFountain) connect(FFountain, &THTMLFountain::Changed, this, &EditorColouring::OnFountainChanged);
    OnFountainChanged();
}

const HtmlLexer& EditorColouring::Lexer() const {
    // FFountain is a QPointer, so a deleted scheme falls back to the plain lexer here.
    return FFountain ? FFountain->Lexer() : FPlainLexer;
}

void EditorColouring::Reset() {
    FValidBlocks = 0;
    FIdle.start();
}

void EditorColouring::OnFountainChanged() {
    // Reserved words change the states; formats change the colours (the generation tells).
    FValidBlocks = 0;
    FIdle.start();
    if (!FFountain) {
        // Take the colours off the blocks that have them.
        FApplying = true;
        // Only blocks carrying a mark were ever formatted; clearing and marking them dirty makes
        // them repaint uncoloured.
        for (QTextBlock b = FDocument->begin(); b.isValid(); b = b.next()) {
            auto* mark = static_cast<ColouredMark*>(b.userData());
            if (!mark) continue;
            b.layout()->clearFormats();
            mark->generation = 0;
            FDocument->markContentsDirty(b.position(), b.length());
        }
        FApplying = false;
    }
}

void EditorColouring::OnContentsChange(int position, int /*removed*/, int added) {
    // Format changes made by this class also report content changes; those must not invalidate
    // states.
    if (FApplying) return;
    const QTextBlock first = FDocument->findBlock(position);
    if (!first.isValid()) return;
    // End states from the edited block onward may be stale; for example with 500 valid blocks and
    // an edit in block 120, FValidBlocks drops to 120.
    FValidBlocks = std::min(FValidBlocks, first.blockNumber());
    // The edited blocks get new formats when they are painted next.
    const QTextBlock last = FDocument->findBlock(position + added);
    for (QTextBlock b = first; b.isValid(); b = b.next()) {
        if (auto* mark = static_cast<ColouredMark*>(b.userData())) mark->generation = 0;
        if (b == last) break;
    }
    FIdle.start();
}

void EditorColouring::EnsureStates(int blockCount) {
    if (FValidBlocks >= blockCount) return;
    QTextBlock b = FDocument->findBlockByNumber(FValidBlocks);
    // Resumes from the stored end state of the block just before the first unknown one.
    int state = FValidBlocks == 0 ? HtmlLexer::kInitialState : b.previous().userState();
    const HtmlLexer& lexer = Lexer();
    for (; b.isValid() && FValidBlocks < blockCount; b = b.next(), ++FValidBlocks) {
        state = lexer.LexLine(View(b.text()), state, nullptr);
        b.setUserState(state);
    }
}

void EditorColouring::ComputeInIdleTime() {
    if (!FFountain) return;
    QElapsedTimer clock;
    clock.start();
    const int total = FDocument->blockCount();
    while (FValidBlocks < total && clock.elapsed() < 20) EnsureStates(std::min(total, FValidBlocks + 2000));
    if (FValidBlocks < total) FIdle.start();
}

int EditorColouring::StateBefore(const QTextBlock& block) {
    const int number = block.blockNumber();
    if (number <= 0) return HtmlLexer::kInitialState;
    // Makes blocks 0 to number - 1 valid, so the previous block's user state is current.
    EnsureStates(number);
    return block.previous().userState();
}

void EditorColouring::ColourBlocks(QTextBlock first, const QTextBlock& last) {
    if (!FFountain || !first.isValid()) return;
    const unsigned generation = FFountain->Generation();
    int state = StateBefore(first);
    std::vector<HtmlToken> tokens;
    FApplying = true;
    for (QTextBlock b = first; b.isValid(); b = b.next()) {
        auto* mark = static_cast<ColouredMark*>(b.userData());
        const QString text = b.text();
        // A block is skipped only when its colours used this generation, it started from the same
        // state, and its end state is still valid.
        if (mark && mark->generation == generation && mark->startState == state &&
            b.blockNumber() < FValidBlocks) {
            state = b.userState();
        } else {
            tokens.clear();
            const int end = Lexer().LexLine(View(text), state, &tokens);
            QList<QTextLayout::FormatRange> ranges;
            for (const HtmlToken& t : tokens) {
                const QTextCharFormat format = FFountain->Format(t.Kind);
                // Token kinds without a format keep the default text colour.
                if (format.isEmpty()) continue;
                ranges.append({static_cast<int>(t.Start), static_cast<int>(t.Length), format});
            }
            if (!mark) {
                mark = new ColouredMark;
                b.setUserData(mark);
            }
            mark->startState = state;
            mark->generation = generation;
            const bool stateChanged = b.userState() != end;
            b.setUserState(end);
            // Lexing the next unknown block extends the valid range by one.
            if (b.blockNumber() == FValidBlocks) {
                ++FValidBlocks;
            } else if (stateChanged && b.blockNumber() < FValidBlocks) {
                FValidBlocks = b.blockNumber() + 1;
            }
            b.layout()->setFormats(ranges);
            FDocument->markContentsDirty(b.position(), b.length());
            // Carrying the end state forward lets constructs that span lines colour the following
            // blocks correctly.
            state = end;
        }
        if (b == last) break;
    }
    FApplying = false;
}
