#pragma once

// Random UTF-8 texts and pair lines for the tests of the UTF-8 rewrite: multi-byte characters, letters
// of every kind that folds (and their neighbours that do not), and invalid bytes: lone continuation and
// lead bytes, cut sequences, overlong forms, encoded surrogates.

#include <algorithm>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "textutil/TextEncoding.h"
#include "textutil/Utf8Text.h"

namespace utf8random {

using namespace kotobane;

inline constexpr TextEncoding kUtf8 = TextEncoding::Utf8;

inline const std::vector<std::string> kPieces = {
    // ASCII and the tag's bytes
    "a",
    "A",
    "b",
    "B",
    "z",
    "Z",
    "=",
    "{$",
    "}",
    "\r\n",
    " ",
    // full-width Latin, Greek (with the final sigma, which does not fold), Cyrillic, Roman numerals
    "ａ",
    "Ａ",
    "ｚ",
    "Ｚ",
    "α",
    "Α",
    "σ",
    "Σ",
    "ς",
    "π",
    "Π",
    "ω",
    "Ω",
    "а",
    "А",
    "я",
    "Я",
    "р",
    "Р",
    "ё",
    "Ё",
    "ⅰ",
    "Ⅰ",
    "ⅹ",
    "Ⅹ",
    // kana of both kinds and widths, kanji, a four-byte character, letters that do not fold here
    "あ",
    "ア",
    "ｱ",
    "漢",
    "😀",
    "é",
    "É",
    "ı",
    "\xE2\x84\xAA",
    "\xE2\x84\xA6",
    "є",
    "Є",
    // invalid: lone continuation and lead bytes, cut and overlong sequences, surrogates, F5-FF
    "\x80",
    "\x81",
    "\xBF",
    "\xC3",
    "\xCE",
    "\xD0",
    "\xE3",
    "\xEF",
    "\xF0",
    "\xFF",
    "\xE3\x81",
    "\xF0\x9F\x98",
    "\xC0\xAF",
    "\xE0\x80\x80",
    "\xED\xA0\x80",
    "\xF4\x90\x80\x80",
};

class Random {
public:
    explicit Random(unsigned seed) : FEngine(seed) {}
    std::size_t Below(std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(FEngine); }
    bool OneIn(std::size_t n) { return Below(n) == 0; }

    std::string Text(std::size_t pieces) {
        std::string s;
        for (std::size_t i = 0; i < pieces; ++i) s += kPieces[Below(kPieces.size())];
        return s;
    }

    // Often a stretch of the text (whole characters or not), sometimes made up; now and then in the
    // other letter case.
    std::string Target(const std::string& text) {
        std::string t;
        if (!text.empty() && !OneIn(4)) {
            t = text.substr(Below(text.size()), 1 + Below(8));
        } else {
            t = Text(1 + Below(3));
        }
        if (OneIn(3)) t = OneIn(2) ? Utf8CaseFold(t) : Lower(t);
        return t;
    }

    std::string PairLine(const std::string& text) {
        std::string target = Target(text);
        std::erase(target, '=');
        return target + "=" + Text(Below(3));
    }

    std::vector<std::string> PairLines(const std::string& text, std::size_t n) {
        std::vector<std::string> lines;
        for (std::size_t i = 0; i < n; ++i) lines.push_back(PairLine(text));
        return lines;
    }

private:
    // Small letters of the folding kinds, character by character.
    static std::string Lower(std::string_view s) {
        std::string out(s);
        auto* p = reinterpret_cast<unsigned char*>(out.data());
        for (std::size_t i = 0; i < out.size();) {
            const std::size_t n = Utf8CharLengthAt(out, i);
            unsigned char small[4];
            if (Utf8UnfoldChar(p + i, n, small)) std::copy(small, small + n, p + i);
            i += n;
        }
        return out;
    }

    std::mt19937 FEngine;
};

}  // namespace utf8random
