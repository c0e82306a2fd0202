#pragma once

// Where a rewrite changed a text: the places of the result that the pairs' replacements wrote, or
// took text out of, followed through every later pair. CP932 bytes, no Qt.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "textutil/TextEncoding.h"

namespace kotobane {

// The bytes [start, end) of a result; an empty range is a place where text was taken out.
struct ChangedRange {
    std::size_t start = 0;
    std::size_t end = 0;
    friend bool operator==(const ChangedRange&, const ChangedRange&) = default;
};

// Runs the pair lines over the text as the rewrite does, pair after pair, and gives the places of the
// result that differ from the text because of a replacement, sorted, neither overlapping nor touching
// (places side by side are one). A replacement that writes the very bytes it replaces changes nothing.
// A later pair that replaces part of a changed place makes the place cover its replacement too. Each
// pair searches the text once, and a pair that replaces something copies it once. `result`, when
// given, receives the rewritten text (byte for byte that of RewriteText).
std::vector<ChangedRange> ChangedRanges(std::string_view text, const std::vector<std::string>& pairLines,
                                        std::string* result = nullptr,
                                        TextEncoding encoding = TextEncoding::Cp932);

}  // namespace kotobane
