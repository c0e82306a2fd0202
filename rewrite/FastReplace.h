#pragma once

// The single-pair pass over a whole text in memory, at close to the speed of copying it: the text is
// copied to the output a vector at a time while two of the target's bytes are looked for in the same
// read. In a text where the target is rare, character starts are settled only in the blocks that hold
// a candidate, from a bitmap of the block's lead bytes. In a text where it is frequent, the first
// candidate of every block is taken without a branch on whether there is one, since mispredicted
// branches would cost more than the work. It takes targets made of whole characters (no lone lead
// byte at the end), whose matches always end on a character start; the general pass takes the others.
// The result is byte for byte that of the general pass. rewrite/README.md tells when it is taken.
//
// UTF-8 texts take the same kernels with UTF-8's characters and folding: a target of well-formed
// characters begins with a byte that begins a character wherever it stands, so no character start
// needs settling; a target holding an invalid byte is declined.

#include <cstddef>
#include <string>
#include <string_view>

#include "textutil/TextEncoding.h"

namespace kotobane {

namespace fastreplace {

// Appends the text with every case-blind match of the target replaced to `out` and sets `count`;
// false, with `out` untouched, when the target or the processor is not one this pass takes.
bool ReplaceAll(std::string_view text, std::string_view target, std::string_view replacement,
                std::string& out, std::size_t& count, TextEncoding encoding = TextEncoding::Cp932);

// Limits the vectors the pass uses, whatever the processor has: 0 none (the general pass takes every
// target), 1 32-byte vectors, 2 64-byte vectors with byte masks. For tests that cover every kernel.
void LimitVectors(int level);

// The widest vectors the processor lets the pass use, counted as LimitVectors counts them.
int AvailableVectors();

// The widest vectors the passes use now: the processor's, within LimitVectors.
int UsableVectors();

}  // namespace fastreplace

}  // namespace kotobane
