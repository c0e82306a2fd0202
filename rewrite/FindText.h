#pragma once

// The search of the editors' find bar: as the rewrite matches a target, without regard to letter case
// (case-folded copies) and only where a character begins, never on a trail byte.

#include <cstddef>
#include <string_view>

#include "textutil/TextEncoding.h"

namespace kotobane {

// Offset of the first match of `target` at or after `from` (a character start), going on from the
// text's start when there is none after it (`wrapped` then set); npos when the text has none or the
// target is empty.
std::size_t FindIgnoringCase(std::string_view text, std::string_view target, std::size_t from,
                             bool* wrapped = nullptr, TextEncoding encoding = TextEncoding::Cp932);

}  // namespace kotobane
