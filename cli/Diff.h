#pragma once

// The unified diff of a file's old and new bytes, as `diff -u` and `patch` know it.

#include <functional>
#include <string>
#include <string_view>

#include "textutil/TextEncoding.h"

namespace kotobane {

// How the lines of the diff are shown: the bytes as they are (the default), or in another form.
using LineShow = std::function<std::string(std::string_view)>;

// The unified diff (three lines of context) turning `before` into `after`, both named `name` in the
// "---" and "+++" lines; empty when they are equal. Lines end at LF; a CR before it is part of the
// line, so CR LF texts come out as they are. A last line without a line break is followed by
// "\ No newline at end of file". `show`, when given, turns each line's bytes (without the LF) into
// what is printed; with the bytes as they are, `patch` applies the diff to the old bytes.
std::string UnifiedDiff(std::string_view before, std::string_view after, std::string_view name,
                        const LineShow& show = {});

// Text bytes (CP932 or UTF-8) for a terminal in the locale's encoding, without losing any: a byte
// that is no character is shown as "\xHH" (and a backslash followed by "x" in the text as "\\x", so
// that the form can be told apart); everything else as Shown converts it.
std::string ShownLosslessly(std::string_view cp932, TextEncoding encoding = TextEncoding::Cp932);

}  // namespace kotobane
