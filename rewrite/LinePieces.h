#pragma once

// A long pair list that runs line by line (LineCascade) over a long text, on two threads: the text is
// cut right after line feeds into pieces of about a megabyte, which the threads take one after
// another; the pieces' results are joined in order, their counts added and their changed places and
// left-over tags moved to where they stand in the whole result. The outcome is that of the list over
// the whole text.

#include <cstddef>

#include "rewrite/LineCascade.h"
#include "rewrite/RewriteOutcome.h"

namespace kotobane {

// From this many pair lines on, RewriteWithReport runs a list that can run line by line this way: the
// pass pair after pair costs each pair a search of the whole text, the line cascade one search for
// every target.
constexpr std::size_t kLinePiecePairs = 64;

// The size the pieces are cut to (a piece ends after the last line feed within it).
constexpr std::size_t kLinePiece = 1u << 20;

// Rewrites `text` (in `encoding`, the cascade's) by the cascade (which must apply) into the result,
// the pair outcomes, the changed places and the left-over tags of `outcome`, on `threads` threads
// (1 or 2). `progress` is called on the calling thread only,
// after each piece it ran, with the bytes of the text in the pieces finished by then; once it says
// stop, no further piece is begun, it is not called again, and the call gives false with `outcome`
// unfinished. What a rewrite of a piece throws reaches the caller once both threads are done.
bool RewriteInLinePieces(std::string_view text, const LineCascade& cascade, TextEncoding encoding,
                         const RewriteProgress& progress, RewriteOutcome& outcome,
                         std::size_t piece = kLinePiece, unsigned threads = 2);

}  // namespace kotobane
