#pragma once

// Placeholder tags "{$name}": cutting them from a text, listing them into a pair list, the
// clipboard text of the list, and the HTML colour code.

#include <cstddef>
#include <string>
#include <string_view>

#include "textutil/TextEncoding.h"

namespace kotobane {

class PairList;

// Cuts the next tag off the front of the text (everything up to its "}") and returns its name; empty
// when there is no "{$" (text unchanged), when the name is empty, or when it holds CR LF.
std::string CutNextTag(std::string& text);

// The same cut on a read-only text from offset `pos` (a character start), which moves past the tag.
// Returns false when no "{$" is left.
bool NextTag(std::string_view text, std::size_t& pos, std::string& name,
             TextEncoding encoding = TextEncoding::Cp932);

// Gives every tag of the text a row "{$name}= " in the list: an existing row (case-blind key) takes
// the key as found now and the value one space; otherwise a new last row. Throws Exception (the
// list's refusal) for a tag name holding "=", after the rows before it were written.
void ListTags(std::string_view text, PairList& pairs, TextEncoding encoding = TextEncoding::Cp932);

// Every row's key followed by CR LF: the text put on the clipboard.
std::string ClipboardText(const PairList& pairs);

// "#RRGGBB" in upper-case hexadecimal.
std::string ColorCode(unsigned red, unsigned green, unsigned blue);

}  // namespace kotobane
