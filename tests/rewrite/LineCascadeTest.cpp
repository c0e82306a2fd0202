// The line-by-line cascade against the plain models (ReferenceModel.h, Utf8ReferenceModel.h) and the
// report's pass (counts, refused matches, changed places), on random texts of many short lines rich in
// double-byte characters, letters of every folding kind and trail bytes equal to ASCII letters; with
// lists built to interact and lists that do not, long lists of mostly absent targets, and pieces cut by
// LinePieceEnd fed one after the other.

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "rewrite/LineCascade.h"
#include "rewrite/Rewrite.h"
#include "rewrite/RewriteChanges.h"
#include "rewrite/RewriteReport.h"
#include "tests/rewrite/ReferenceModel.h"
#include "tests/rewrite/Utf8RandomText.h"
#include "tests/rewrite/Utf8ReferenceModel.h"
#include "textutil/CodePage.h"
#include "textutil/TextEncoding.h"

using namespace kotobane;

namespace {

// CP932 bytes chosen to collide: lead bytes whose characters fold and others, trail bytes that equal
// ASCII letters ("\x83\x41" ア, "\x83\x61" ャ), "\" in a trail byte, double-byte letters of both cases
// (full-width, Greek, Cyrillic), Roman numerals in their four codes, half-width katakana, lead bytes
// alone, and line feeds of both kinds.
const std::vector<std::string> kPieces = {
    "a",        "A",        "b",        "B",        "t",        "T",        "=",        "}",
    "\\",       "{$",       " ",        "\x82",     "\x83",     "\x84",     "\x87",     "\xEE",
    "\xFA",     "\x81",     "\x95",     "\xE0",     "\x82\x81", "\x82\x60", "\x83\xBF", "\x83\x9F",
    "\x84\x70", "\x84\x40", "\xFA\x40", "\x87\x54", "\xEE\xEF", "\xFA\x4A", "\x83\x41", "\x83\x61",
    "\x95\x5C", "\x82\x7D", "\x81\x81", "\xB1",     "\x60",     "\x41",     "\x9F",     "\x83\x83",
};

class Random {
public:
    explicit Random(unsigned seed) : FEngine(seed) {}
    std::size_t Below(std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(FEngine); }
    bool OneIn(std::size_t n) { return Below(n) == 0; }

    std::string Piece() { return kPieces[Below(kPieces.size())]; }

    // Lines of up to `most` pieces each, ended by LF or CR LF (the last one sometimes by nothing).
    std::string Text(std::size_t lines, std::size_t most = 12) {
        std::string s;
        for (std::size_t l = 0; l < lines; ++l) {
            const std::size_t pieces = Below(most);
            for (std::size_t i = 0; i < pieces; ++i) s += Piece();
            if (l + 1 < lines || !OneIn(3)) s += OneIn(2) ? "\r\n" : "\n";
        }
        return s;
    }

    // Whole characters: no lone lead byte at the end.
    std::string Chars(std::size_t pieces) {
        std::string s;
        for (std::size_t i = 0; i < pieces; ++i) s += Piece();
        if (EndsInLead(s)) s += "x";
        return s;
    }

    // A target: a stretch of the text now and then (in another case), else made up.
    std::string Target(const std::string& text) {
        std::string t;
        if (!text.empty() && OneIn(2)) {
            const std::size_t at = Below(text.size());
            t = text.substr(at, 1 + Below(6));
            const std::size_t lf = t.find('\n');
            if (lf != std::string::npos) t.resize(lf);
            if (OneIn(3)) t = OneIn(2) ? AnsiLowerCase(t) : AnsiUpperCase(t);
        } else {
            t = Chars(1 + Below(3));
        }
        if (EndsInLead(t)) t += "b";
        return t;
    }

    // Lines that interact: replacements holding later targets or parts of them, targets inside others,
    // the same target twice, deletions.
    std::vector<std::string> Interacting(const std::string& text, std::size_t n) {
        std::vector<std::string> targets;
        std::vector<std::string> lines;
        for (std::size_t i = 0; i < n; ++i) {
            std::string target;
            if (!targets.empty() && OneIn(4)) {
                target = targets[Below(targets.size())];  // the same target again, or a part of it
                if (target.size() > 1 && OneIn(2)) target = target.substr(0, 1);
                if (EndsInLead(target)) target += "a";
            } else {
                target = Target(text);
            }
            std::string replacement;
            switch (Below(5)) {
                case 0:
                    break;  // a deletion
                case 1:
                    replacement = Chars(1) + target + Chars(1);
                    break;
                case 2:
                    replacement = target;  // writes what it replaces, now and then in another case
                    if (OneIn(2)) replacement = AnsiLowerCase(replacement);
                    break;
                default:
                    replacement = Chars(Below(4));
                    if (OneIn(8)) replacement += "\n";
                    break;
            }
            std::erase(target, '=');
            if (EndsInLead(target)) target += "a";
            targets.push_back(target);
            lines.push_back(target + "=" + replacement);
        }
        return lines;
    }

    static bool EndsInLead(const std::string& s) {
        std::size_t i = 0;
        bool lone = false;
        while (i < s.size()) {
            lone = IsDBCSLeadByte(s[i]) && i + 1 == s.size();
            i += IsDBCSLeadByte(s[i]) ? 2 : 1;
        }
        return lone;
    }

private:
    std::mt19937 FEngine;
};

struct Outcome {
    std::string result;
    std::vector<PairOutcome> pairs;
    std::vector<ChangedRange> changes;
};

// The cascade over the text in pieces cut by LinePieceEnd at `limit` (0: the whole text at once).
Outcome RunCascade(const LineCascade& cascade, std::string_view text, std::size_t limit) {
    Outcome o;
    o.pairs.resize(cascade.PairCount());
    if (limit == 0) {
        cascade.Rewrite(text, o.result, &o.pairs, &o.changes);
        return o;
    }
    for (std::size_t from = 0; from < text.size();) {
        const std::size_t end = LinePieceEnd(text, from, limit);
        cascade.Rewrite(text.substr(from, end - from), o.result, &o.pairs, &o.changes);
        from = end;
    }
    return o;
}

// Checks the cascade on one text and list against the model, CountPairs and ChangedRanges, whole and
// in pieces, with and without the report.
void Check(const std::string& text, const std::vector<std::string>& lines, TextEncoding encoding,
           const std::string& what) {
    const LineCascade cascade(lines, encoding);
    ASSERT_TRUE(cascade.Applies()) << what;
    std::vector<std::size_t> counts;
    const std::string want = encoding == TextEncoding::Cp932
                                 ? reference::RewriteText(text, lines, &counts)
                                 : utf8reference::RewriteText(text, lines, &counts);
    const std::vector<PairOutcome> wantPairs = CountPairs(text, lines, nullptr, encoding);
    const std::vector<ChangedRange> wantChanges = ChangedRanges(text, lines, nullptr, encoding);
    for (const std::size_t limit : {std::size_t{0}, std::size_t{1}, std::size_t{7}, std::size_t{64}}) {
        const Outcome got = RunCascade(cascade, text, limit);
        ASSERT_EQ(got.result, want) << what << " pieces of " << limit;
        for (std::size_t k = 0; k < lines.size(); ++k) {
            ASSERT_EQ(got.pairs[k].count, counts[k]) << what << " pair " << k << " pieces of " << limit;
            ASSERT_EQ(got.pairs[k].count, wantPairs[k].count) << what << " pair " << k;
            ASSERT_EQ(got.pairs[k].refused, wantPairs[k].refused)
                << what << " pair " << k << " pieces of " << limit;
        }
        ASSERT_EQ(got.changes, wantChanges) << what << " pieces of " << limit;
    }
    std::string plain = "kept ";
    cascade.Rewrite(text, plain);
    ASSERT_EQ(plain, "kept " + want) << what;
}

TEST(LineCascade, InteractingListsMatchTheModel) {
    Random random(20);
    for (int round = 0; round < 1500; ++round) {
        const std::string text = random.Text(1 + random.Below(8));
        const std::vector<std::string> lines = random.Interacting(text, 1 + random.Below(8));
        Check(text, lines, TextEncoding::Cp932, "round " + std::to_string(round));
        if (HasFailure()) return;
    }
}

// Long lines: a change leaves the places away from it as they were, moved, and only the bytes near
// it are searched again.
TEST(LineCascade, LongLinesMatchTheModel) {
    Random random(25);
    for (int round = 0; round < 400; ++round) {
        const std::string text = random.Text(1 + random.Below(3), 300);
        const std::vector<std::string> lines = random.Interacting(text, 1 + random.Below(10));
        Check(text, lines, TextEncoding::Cp932, "round " + std::to_string(round));
        if (HasFailure()) return;
    }
}

// Lists of whole characters that share no character: none makes or overlaps another's target.
TEST(LineCascade, IndependentListsMatchTheModel) {
    Random random(21);
    for (int round = 0; round < 400; ++round) {
        const std::string text = random.Text(2 + random.Below(12));
        std::vector<std::string> lines;
        std::vector<std::string> pool = kPieces;
        std::shuffle(pool.begin(), pool.end(), std::mt19937(round));
        for (std::size_t i = 0; i + 1 < pool.size() && lines.size() < 6; i += 2) {
            if (Random::EndsInLead(pool[i]) || pool[i] == "=") continue;
            lines.push_back(pool[i] + "=" + (Random::EndsInLead(pool[i + 1]) ? "" : pool[i + 1]));
        }
        Check(text, lines, TextEncoding::Cp932, "round " + std::to_string(round));
        if (HasFailure()) return;
    }
}

// Thousands of pairs, most absent, some present; a few that make later targets.
TEST(LineCascade, LongListsOfMostlyAbsentTargetsMatchTheModel) {
    Random random(22);
    for (int round = 0; round < 12; ++round) {
        const std::string text = random.Text(300);
        std::vector<std::string> lines;
        for (std::size_t i = 0; i < 3000; ++i) {
            if (random.OneIn(40)) {
                lines.push_back(random.Interacting(text, 1)[0]);
            } else {
                lines.push_back("{$absent_" + std::to_string(i) + "}=" + random.Chars(1));
            }
        }
        Check(text, lines, TextEncoding::Cp932, "round " + std::to_string(round));
        if (HasFailure()) return;
    }
}

// A glossary: thousands of targets that share their first bytes and are each other's prefixes
// ("旧用語1", "旧用語10", "旧用語100"), a few longer than 300 bytes listed first, some replacements
// making other terms; over lines that hold them in either case, side by side, and after lone lead bytes.
TEST(LineCascade, GlossariesOfTargetsSharingLongFirstBytesMatchTheModel) {
    struct Case {
        TextEncoding encoding;
        std::string old;  // 旧用語
        std::string now;  // 新用語
    };
    const Case cases[] = {
        {TextEncoding::Cp932, Cp932FromUnicode(u"旧用語"), Cp932FromUnicode(u"新用語")},
        {TextEncoding::Utf8, Utf8FromUnicode(u"旧用語"), Utf8FromUnicode(u"新用語")},
    };
    constexpr std::size_t kTerms = 1500;
    const std::string longTail(300, 'x');
    Random random(26);
    for (const Case& c : cases) {
        const auto term = [&](std::size_t n, std::size_t kind) {
            const std::string number = std::to_string(n);
            switch (kind) {
                case 0:
                    return c.old + number;
                case 1:
                    return "{$field" + number + "}";
                case 2:
                    return "OldWord" + number;
                default:
                    return c.old + number + longTail + number;
            }
        };
        // The long ones first: a shorter term is a prefix of each.
        std::vector<std::string> lines;
        for (std::size_t n = 3; n < kTerms; n += 100) lines.push_back(term(n, 3) + "=" + c.now);
        for (std::size_t n = 0; n < kTerms; ++n) {
            for (std::size_t kind = 0; kind < 3; ++kind) {
                const std::string replacement =
                    n % 7 == 0 ? term((n * 13 + 1) % kTerms, (kind + 1) % 3) : c.now + std::to_string(n);
                lines.push_back(term(n, kind) + "=" + replacement);
            }
        }
        for (int round = 0; round < 3; ++round) {
            std::string text;
            for (std::size_t l = 0; l < 120; ++l) {
                const std::size_t parts = random.Below(6);
                for (std::size_t i = 0; i < parts; ++i) {
                    if (c.encoding == TextEncoding::Cp932 && random.OneIn(3)) text += random.Piece();
                    std::string t = random.OneIn(20) ? term(random.Below(kTerms / 100) * 100 + 3, 3)
                                                     : term(random.Below(kTerms), random.Below(3));
                    if (random.OneIn(3))
                        for (char& ch : t)
                            if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
                    if (random.OneIn(4)) t.resize(t.size() - 1);
                    text += t;
                }
                text += random.OneIn(2) ? "\r\n" : "\n";
            }
            Check(text, lines, c.encoding, "round " + std::to_string(round));
            if (HasFailure()) return;
        }
    }
}

// Characters in every folding form: letters, fullwidth letters, Greek, Cyrillic, and the Roman
// numerals' four codes.
struct FoldingForms {
    Random& random;
    const std::vector<std::vector<std::string>> forms = {
        {"a", "A"},
        {"b", "B"},
        {"t", "T"},
        {"\x82\x81", "\x82\x60"},
        {"\x83\xBF", "\x83\x9F"},
        {"\x84\x70", "\x84\x40"},
        {"\xFA\x40", "\x87\x54", "\xEE\xEF", "\xFA\x4A"},
    };

    // Each character of `s` that folds, in one of its forms.
    std::string AnyForm(const std::string& s) {
        std::string out;
        for (std::size_t i = 0; i < s.size();) {
            const std::size_t n = IsDBCSLeadByte(s[i]) && i + 1 < s.size() ? 2 : 1;
            std::string c = s.substr(i, n);
            for (const std::vector<std::string>& group : forms)
                if (std::find(group.begin(), group.end(), c) != group.end())
                    c = group[random.Below(group.size())];
            out += c;
            i += n;
        }
        return out;
    }
    // `pieces` characters that fold, or now and then another piece.
    std::string Folding(std::size_t pieces) {
        std::string s;
        for (std::size_t i = 0; i < pieces; ++i) {
            if (random.OneIn(4)) {
                s += random.Piece();
            } else {
                const std::vector<std::string>& group = forms[random.Below(forms.size())];
                s += group[random.Below(group.size())];
            }
        }
        if (Random::EndsInLead(s)) s += "x";
        return s;
    }
};

// Targets of 4 to 16 bytes, looked for by the raw forms of their first four or eight bytes: letters of
// every folding kind and the Roman numerals' four codes in any of their forms, a lead byte as the
// fourth or eighth byte, targets with too many raw forms for that (eight letters, four numerals);
// over texts that hold them at character starts in other forms and after lone lead bytes, where their
// first bytes stand on a trail byte.
TEST(LineCascade, LongTargetsInEveryFormMatchTheModel) {
    Random random(27);
    FoldingForms f{random};
    const auto anyForm = [&](const std::string& s) { return f.AnyForm(s); };
    const auto folding = [&](std::size_t pieces) { return f.Folding(pieces); };
    for (int round = 0; round < 300; ++round) {
        std::vector<std::string> targets;
        const std::size_t count = 1 + random.Below(6);
        for (std::size_t i = 0; i < count; ++i) {
            std::string t;
            switch (random.Below(4)) {
                case 0:
                    t = std::string(8, 'a');  // 256 raw forms of its first eight bytes
                    break;
                case 1:
                    for (int k = 0; k < 4; ++k) t += "\xFA\x40";  // and of these
                    break;
                default:
                    break;
            }
            t += folding(2 + random.Below(7));
            std::erase(t, '=');
            if (Random::EndsInLead(t)) t += "a";
            targets.push_back(t);
        }
        std::vector<std::string> lines;
        for (const std::string& t : targets) {
            std::string replacement =
                random.OneIn(3) ? anyForm(targets[random.Below(targets.size())]) : folding(random.Below(3));
            lines.push_back(t + "=" + replacement);
        }
        std::string text;
        const std::size_t lineCount = 1 + random.Below(10);
        for (std::size_t l = 0; l < lineCount; ++l) {
            const std::size_t parts = random.Below(8);
            for (std::size_t i = 0; i < parts; ++i) {
                switch (random.Below(4)) {
                    case 0:
                        text += random.Piece();
                        break;
                    case 1:
                        text += "\x83";  // a lone lead byte: what follows begins on its trail byte
                        [[fallthrough]];
                    default: {
                        std::string t = anyForm(targets[random.Below(targets.size())]);
                        if (random.OneIn(3)) t.resize(random.Below(t.size()));
                        text += t;
                    }
                }
            }
            text += random.OneIn(2) ? "\r\n" : "\n";
        }
        Check(text, lines, TextEncoding::Cp932, "round " + std::to_string(round));
        if (HasFailure()) return;
    }
}

// Lists mixing targets of 1 to 3 bytes with longer ones in every folding form (a target of 4 to 7
// bytes passes by the raw forms of all its bytes, a longer one with too many raw forms of its first
// eight by those of its first seven), over lines long enough for 32 places at a time, that hold them
// in other forms, on trail bytes after lone lead bytes, and cut off within the last 8 bytes of the text.
TEST(LineCascade, ShortAndLongTargetsInOneListMatchTheModel) {
    Random random(41);
    FoldingForms f{random};
    for (int round = 0; round < 300; ++round) {
        std::vector<std::string> targets;
        const std::size_t count = 2 + random.Below(8);
        for (std::size_t i = 0; i < count; ++i) {
            std::string t;
            switch (random.Below(4)) {
                case 0:  // 1 to 3 bytes
                    t = f.Folding(1 + random.Below(2));
                    t.resize(std::min<std::size_t>(t.size(), 3));
                    break;
                case 1:  // more than eight letters: too many raw forms for the first eight
                    t = std::string(7 + random.Below(3), 'a') + f.Folding(1 + random.Below(2));
                    break;
                default:  // mostly 4 to 7 bytes
                    t = f.Folding(2 + random.Below(3));
                    break;
            }
            std::erase(t, '=');
            if (t.empty() || Random::EndsInLead(t)) t += "b";
            targets.push_back(t);
        }
        std::vector<std::string> lines;
        for (const std::string& t : targets)
            lines.push_back(t + "=" +
                            (random.OneIn(3) ? f.AnyForm(targets[random.Below(targets.size())])
                                             : f.Folding(random.Below(3))));
        std::string text;
        const std::size_t lineCount = 1 + random.Below(4);
        for (std::size_t l = 0; l < lineCount; ++l) {
            const std::size_t parts = 10 + random.Below(30);
            for (std::size_t i = 0; i < parts; ++i) {
                if (random.OneIn(4)) text += "\x83";  // what follows begins on a trail byte
                text += random.OneIn(3) ? random.Piece() : f.AnyForm(targets[random.Below(targets.size())]);
            }
            text += random.OneIn(2) ? "\r\n" : "\n";
        }
        text += f.AnyForm(targets[random.Below(targets.size())]);
        text.resize(text.size() - random.Below(8));
        Check(text, lines, TextEncoding::Cp932, "round " + std::to_string(round));
        if (HasFailure()) return;
    }
}

TEST(LineCascade, ListedCases) {
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::string> lines;
    };
    const std::vector<Case> cases = {
        {"a backslash in a trail byte is refused", "\x95\x5C\\\n\\\x95\x5C", {"\\=/"}},
        {"a letter in a trail byte is refused case-blind",
         "\x83\x61\x83\x41"
         "a\nA",
         {"a=b", "A=c"}},
        {"a trail byte that is a lead byte value", "\x83\x83\x83\n\x83\x83\x83\x83", {"\x83\x83=x"}},
        {"a lead byte before the line feed", "a\x83\nab\x83", {"a=\x82\xA0", "b=\x83\x40"}},
        {"a replacement that makes a later target", "xay\nay", {"a=ab", "ab=c", "B=d"}},
        {"a replacement with a line feed", "abc\nabc", {"b=\n", "c=z\r\n", "a=A"}},
        {"the same target twice", "aaa\naa", {"a=A", "A=b", "a=c"}},
        {"a target inside another", "abcabc\nbc", {"abc=x", "bc=y", "xbc=z"}},
        {"Roman numerals of four codes", "\xFA\x40\xEE\xEF\n\x87\x54\xFA\x4A", {"\x87\x54=1"}},
        {"eight bytes of Roman numerals in every code",
         "\xFA\x40\xEE\xEF\x87\x54\xFA\x4A\xFA\x40\n\x83\xFA\x40\xEE\xEF\x87\x54\xFA\x4A",
         {"\x87\x54\x87\x54\x87\x54\x87\x54=1"}},
        {"a long full-width target on a trail byte is refused",
         "\x83\x82\x60\x82\x61\x82\x62\x82\x63z\n\x82\x81\x82\x82\x82\x83\x82\x84Z",
         {"\x82\x60\x82\x61\x82\x62\x82\x63z=x", "\x83\xBF\x84\x70=y"}},
        {"a fourth and an eighth byte that begin a character",
         "abc\x83\x9F\nABC\x83\xBFx\nABCDEFG\x84\x40\nabcdefg\x84\x70",
         {"abc\x83\xBF=q", "abcdefg\x84\x70=r"}},
        {"empty targets and an empty text", "", {"=x", "a=b"}},
        {"a last line without a line feed", "a\nb", {"b=a", "a=\xFA\x40"}},
        {"a line longer than the limit",
         std::string(70000, 'a') + "\nab\n" + std::string(80000, 'b'),
         {"a=b", "bb=c", "c=a"}},
    };
    for (const Case& c : cases) Check(c.text, c.lines, TextEncoding::Cp932, c.name);
}

// After a change only the places where a later target can line up with the replacement are looked at
// again: each kind of alignment, on character starts and on trail bytes, beside replacements that can
// make nothing later, deletions, and targets the replacement makes only for earlier pairs.
TEST(LineCascade, ReplacementsThatMayMakeLaterTargets) {
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::string> lines;
    };
    std::vector<std::string> manyLater = {"{$a}=a"};
    for (int i = 0; i < 5000; ++i) manyLater.push_back("{$a_" + std::to_string(i) + "}=x");
    manyLater.push_back("a}=y");
    const std::vector<Case> cases = {
        {"a later target inside the replacement",
         "x{$a}y {$A}\n{$a}TEL",
         {"{$a}=<b>TEL</b>", "tel=\x93\x64\x98\x62", "<B>=["}},
        {"a later target holding the replacement", "T{$a}L\nt{$A}l {$a}", {"{$a}=E", "TEL=phone"}},
        {"a later target across the replacement's start", "T{$a}\nte{$a}", {"{$a}=EL", "TEL=x", "el=y"}},
        {"a later target across the replacement's end", "{$a}L\n{$a}l {$a}", {"{$a}=TE", "TEL=x"}},
        {"several changes in a line, a target across two of them",
         "{$a}{$a}L {$a}x{$a}\n{$a}",
         {"{$a}=TE", "ETE=w", "EL=z", "EX=v"}},
        {"a trail byte of the replacement begins a later target (refused)",
         "{$a}b\n{$a}B{$a}",
         {"{$a}=\x83\x41", "ab=x", "A\x83\x41=y"}},
        {"a later target on the replacement's trail bytes inside it",
         "{$a}\n{$a}{$a}",
         {"{$a}=\x83\x41\x83\x41", "A\x83\x41=y", "\x41\x83=z"}},
        {"a lead byte before the replacement pairs with its first byte",
         "\x83{$a}\n\x82\x60{$a}",
         {"{$a}=Ab", "\x83\x41=q", "\x60\x41=r"}},
        {"a full-width letter made by its other case", "{$a}\n\x82\x73{$a}", {"{$a}=\x82\x94", "\x82\x73=T"}},
        {"Roman numerals made in another code",
         "{$a}\xEE\xEF\n{$a}",
         {"{$a}=\xFA\x40", "\x87\x54\x87\x54=2"}},
        {"a replacement that makes nothing later",
         "TE{$a}L TEL\n{$a}\x83\x41",
         {"{$a}=<b>\x8F\xA4\x95\x69</b>", "TEL=phone", "\x8F\xA4=x"}},
        {"a replacement writing what it replaces", "{$a}\n{$A}x", {"{$a}={$a}", "{$A}x=y"}},
        {"a deletion joins the bytes on both sides",
         "TE{$a}L\n\x83{$a}\x41",
         {"{$a}=", "TEL=x", "\x83\x41=y"}},
        {"a later target over the replaced bytes is dropped", "{$a}b\n{$a}}b", {"{$a}=x", "a}b=y", "}b=z"}},
        {"a target made only for an earlier pair", "{$a} TEL\n{$a}", {"TEL=q", "{$a}=TEL", "x=y"}},
        {"a target made for a pair past others", "{$a}\nTEL", {"{$a}=TEL", "x=y", "TEL=z", "TEL=w"}},
        {"too many later targets to work out", "{$a}}\n{$a_1}{$a}", manyLater},
    };
    for (const Case& c : cases) Check(c.text, c.lines, TextEncoding::Cp932, c.name);
}

// Lists whose replacements are cut from later targets (their beginnings, ends, middles, and all of
// them between other bytes) and from the text, over random texts.
TEST(LineCascade, ReplacementsCutFromLaterTargetsMatchTheModel) {
    Random random(27);
    for (int round = 0; round < 800; ++round) {
        const std::string text = random.Text(1 + random.Below(6));
        const std::size_t n = 2 + random.Below(8);
        std::vector<std::string> targets;
        for (std::size_t i = 0; i < n; ++i) {
            std::string target = random.Target(text);
            std::erase(target, '=');
            if (target.empty() || Random::EndsInLead(target)) target += "a";
            targets.push_back(target);
        }
        std::vector<std::string> lines;
        for (std::size_t i = 0; i < n; ++i) {
            std::string replacement;
            if (i + 1 < n && !random.OneIn(5)) {
                const std::string& later = targets[i + 1 + random.Below(n - i - 1)];
                const std::size_t from = random.Below(later.size());
                const std::size_t size = 1 + random.Below(later.size() - from);
                switch (random.Below(4)) {
                    case 0:
                        replacement = later.substr(0, size);
                        break;
                    case 1:
                        replacement = later.substr(later.size() - size);
                        break;
                    case 2:
                        replacement = later.substr(from, size);
                        break;
                    default:
                        replacement = random.Chars(1) + later + random.Chars(1);
                        break;
                }
                if (random.OneIn(3)) replacement = AnsiLowerCase(replacement);
                if (Random::EndsInLead(replacement)) replacement += "b";
            } else if (!random.OneIn(3)) {
                replacement = random.Chars(1 + random.Below(3));
            }
            lines.push_back(targets[i] + "=" + replacement);
        }
        Check(text, lines, TextEncoding::Cp932, "round " + std::to_string(round));
        if (HasFailure()) return;
    }
}

// A replacement that completes a UTF-8 sequence begun before it takes the boundary after the sequence's
// first byte away, and a match of that byte with it.
TEST(LineCascade, Utf8SequencesCompletedByAReplacement) {
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::string> lines;
    };
    const std::vector<Case> cases = {
        {"three bytes",
         "\xE3\x81"
         "a\nb\xE3\x81"
         "a",
         {"a=\x82", "\xE3=x"}},
        {"four bytes",
         "\xF0\x9F\x98"
         "a\n",
         {"a=\x80", "\xF0=x", "\xF0\x9F=y"}},
        {"a sequence broken", "\xE3\x81\x82\n", {"\xE3\x81\x82=\xE3\x81", "\xE3=x"}},
    };
    for (const Case& c : cases) Check(c.text, c.lines, TextEncoding::Utf8, c.name);
}

TEST(LineCascade, Utf8ListsMatchTheModel) {
    utf8random::Random random(23);
    for (int round = 0; round < 1500; ++round) {
        std::string text;
        const std::size_t lines = 1 + random.Below(8);
        const std::size_t most = random.OneIn(3) ? 200 : 10;
        for (std::size_t l = 0; l < lines; ++l) text += random.Text(random.Below(most)) + "\n";
        std::vector<std::string> pairs = random.PairLines(text, 1 + random.Below(8));
        for (std::string& line : pairs) {
            const std::size_t eq = line.find('=');
            std::string target = line.substr(0, eq);
            std::erase(target, '\n');
            line = target + line.substr(eq);
        }
        Check(text, pairs, TextEncoding::Utf8, "round " + std::to_string(round));
        if (HasFailure()) return;
    }
}

TEST(LineCascade, ListsThatCannotRunByLines) {
    EXPECT_FALSE(LineCascade({"a\nb=c"}).Applies());
    EXPECT_FALSE(LineCascade({"a\x83"}).Applies());
    EXPECT_FALSE(LineCascade({"a=c\x83"}).Applies());
    EXPECT_TRUE(LineCascade({"a\x83\x83=c\n"}).Applies());
    EXPECT_FALSE(LineCascade({"a\nb=c"}, TextEncoding::Utf8).Applies());
    EXPECT_TRUE(LineCascade({"a\x83=c\x83"}, TextEncoding::Utf8).Applies());
    EXPECT_EQ(LineCascade({"a=b", "", "c"}).PairCount(), 3u);
}

TEST(LineCascade, PiecesEndAfterLineFeeds) {
    const std::string text = "ab\ncd\n\nefgh\nij";
    EXPECT_EQ(LinePieceEnd(text, 0, 4), 3u);
    EXPECT_EQ(LinePieceEnd(text, 0, 6), 6u);
    EXPECT_EQ(LinePieceEnd(text, 3, 1), 6u);
    EXPECT_EQ(LinePieceEnd(text, 7, 2), 12u);
    EXPECT_EQ(LinePieceEnd(text, 12, 1), text.size());
    EXPECT_EQ(LinePieceEnd(text, 0, 100), text.size());
    EXPECT_EQ(LinePieceEnd(text, 20, 4), text.size());
}

// Several threads share one cascade, each rewriting its own pieces.
TEST(LineCascade, ThreadsShareOneCascade) {
    Random random(24);
    const std::string text = random.Text(2000);
    const std::vector<std::string> lines = random.Interacting(text, 40);
    const LineCascade cascade(lines);
    const Outcome whole = RunCascade(cascade, text, 0);
    std::vector<Outcome> got(4);
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < got.size(); ++t)
        threads.emplace_back([&, t] { got[t] = RunCascade(cascade, text, 100 + 50 * t); });
    for (std::thread& t : threads) t.join();
    for (const Outcome& o : got) {
        EXPECT_EQ(o.result, whole.result);
        EXPECT_EQ(o.changes, whole.changes);
        for (std::size_t k = 0; k < lines.size(); ++k) EXPECT_EQ(o.pairs[k].count, whole.pairs[k].count);
    }
}

}  // namespace
