#pragma once

// A made-up but realistic template for the rewrite benchmarks: Shift-JIS HTML of a shop page with
// Japanese text and placeholder tags "{$name}", about one tag per 64 bytes, and a list of 100 pairs
// such as a user keeps for it (tags to fill in, words to change, "@" hidden from address harvesters,
// Windows folder separators turned into "/"). Deterministic for a given size.

#include <cstdint>
#include <string>
#include <vector>

#include "textutil/CodePage.h"

using namespace kotobane;

namespace corpus {

inline std::string Sjis(const char16_t* text) {
    return Cp932FromUnicode(text);
}

class Generator {
public:
    explicit Generator(std::uint64_t seed) : FState(seed * 0x9E3779B97F4A7C15ull + 1) {}
    std::uint64_t Next() {
        FState ^= FState << 13;
        FState ^= FState >> 7;
        FState ^= FState << 17;
        return FState;
    }
    std::size_t Below(std::size_t n) { return static_cast<std::size_t>(Next() % n); }

private:
    std::uint64_t FState;
};

inline const std::vector<std::string>& Words() {
    static const std::vector<std::string> words = [] {
        const char16_t* list[] = {
            u"商品",         u"価格",     u"送料",       u"無料",     u"ご注文",       u"お届け",
            u"在庫",         u"あり",     u"です",       u"ます",     u"こちら",       u"の",
            u"を",           u"に",       u"は",         u"が",       u"新着",         u"おすすめ",
            u"ランキング",   u"カート",   u"ログイン",   u"会員",     u"登録",         u"ポイント",
            u"キャンペーン", u"セール",   u"メール",     u"マガジン", u"お問い合わせ", u"サイズ",
            u"カラー",       u"ブラック", u"ホワイト",   u"レッド",   u"ブルー",       u"素材",
            u"綿",           u"日本製",   u"限定",       u"注文",     u"受付",         u"中",
            u"案内",         u"詳細",     u"一覧",       u"検索",     u"結果",         u"件",
            u"ソフト",       u"対応",     u"確認",       u"発送",     u"ページ",       u"トップ",
            u"へ",           u"戻る",     u"東京",       u"大阪",     u"店舗",         u"営業",
            u"時間",         u"年",       u"月",         u"日",       u"インテリア",   u"キッチン",
            u"雑貨",         u"アパレル", u"レディース", u"メンズ",   u"バッグ",       u"シューズ",
        };
        std::vector<std::string> out;
        for (const char16_t* w : list) out.push_back(Sjis(w));
        return out;
    }();
    return words;
}

// The tag names of the template; the first 90 have a pair.
inline std::string TagName(std::size_t i) {
    static const char* stems[] = {"item", "price", "shop", "title", "Color",
                                  "size", "stock", "Date", "url",   "note"};
    return std::string(stems[i % 10]) + "_" + std::to_string(i / 10);
}
constexpr std::size_t kTagNames = 100;

inline void AppendSentence(std::string& s, Generator& g, std::size_t words) {
    const auto& w = Words();
    for (std::size_t i = 0; i < words; ++i) {
        s += w[g.Below(w.size())];
        if (g.Below(9) == 0) s += Sjis(u"、");
        if (g.Below(250) == 0) s += Sjis(u"　");
    }
    s += Sjis(u"。");
}

inline std::string Tag(Generator& g) {
    return "{$" + TagName(g.Below(kTagNames)) + "}";
}

// A template of at least `bytes` bytes, whole lines ending in CR LF.
inline std::string Template(std::size_t bytes, std::uint64_t seed = 1) {
    Generator g(seed);
    std::string s;
    s.reserve(bytes + 512);
    s += "<html><head><meta charset=\"Shift_JIS\"><title>{$title_0}</title></head><body>\r\n";
    while (s.size() < bytes) {
        switch (g.Below(8)) {
            case 0:
                s += "<tr><td class=\"name\">" + Tag(g) + "</td><td class=\"price\">" + Tag(g) + Sjis(u"円") +
                     "</td></tr>\r\n";
                break;
            case 1:
                s += "<p>";
                AppendSentence(s, g, 4 + g.Below(10));
                s += Tag(g) + "</p>\r\n";
                break;
            case 2:
                s += "<a href=\"/shop/" + Tag(g) + "/item.html\">";
                AppendSentence(s, g, 2 + g.Below(4));
                s += "</a>\r\n";
                break;
            case 3:
                s += "<span style=\"color:#" + std::to_string(100000 + g.Below(800000)) + "\">";
                AppendSentence(s, g, 3 + g.Below(6));
                s += "</span>\r\n";
                break;
            case 4:
                s += "<li>" + Tag(g) + " " + Tag(g) + "</li>\r\n";
                break;
            case 5:
                s += "<img src=\"img\\" + Tag(g) + ".jpg\" alt=\"";
                AppendSentence(s, g, 2);
                s += "\">\r\n";
                break;
            case 6:
                s += "<div>TEL " + Tag(g) + " / Mail info@" + Tag(g) + "</div>\r\n";
                break;
            default:
                s += "<h2>" + Tag(g) + "</h2><p>";
                AppendSentence(s, g, 6 + g.Below(8));
                s += "</p>\r\n";
                break;
        }
    }
    s += "</body></html>\r\n";
    return s;
}

// 100 pair-list lines for the template.
inline std::vector<std::string> PairLines() {
    std::vector<std::string> lines;
    const auto& w = Words();
    for (std::size_t i = 0; i < 90; ++i) {
        std::string value = w[(i * 7) % w.size()] + w[(i * 13 + 5) % w.size()];
        if (i % 3 == 0) value = "<b>" + value + "</b>";
        // Tags of the template are written with another letter case now and then.
        std::string key = "{$" + TagName(i) + "}";
        if (i % 4 == 0)
            for (char& c : key)
                if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
        lines.push_back(key + "=" + value);
    }
    lines.push_back("@=&#64;");
    lines.push_back("\\=/");
    lines.push_back(Sjis(u"送料無料=送料０円"));
    lines.push_back(Sjis(u"カート=買い物かご"));
    lines.push_back(Sjis(u"ログイン=サインイン"));
    lines.push_back("TEL=" + Sjis(u"電話"));
    lines.push_back("mail=" + Sjis(u"メール"));
    lines.push_back(Sjis(u"東京=東京都"));
    lines.push_back(Sjis(u"セール=ＳＡＬＥ"));
    lines.push_back("<li>=<li class=\"tag\">");
    return lines;
}

// A pair list of `n` lines: the template's own 100, and beyond that more pairs of tags that do not
// occur and of words that do, as long notation and glossary lists hold.
inline std::vector<std::string> PairLines(std::size_t n) {
    std::vector<std::string> lines = PairLines();
    const auto& words = Words();
    for (std::size_t i = lines.size(); i < n; ++i)
        lines.push_back(i % 2 ? "{$extra_" + std::to_string(i) + "}=x"
                              : words[i % words.size()] + words[(i / 3) % words.size()] + "=" + words[i % 7]);
    lines.resize(n);
    return lines;
}

// A glossary-like list of `rows` pairs with distinct targets, as a pair file holds them: tags of a
// template, Japanese terms and ASCII words, each with its replacement.
inline std::vector<std::string> GlossaryLines(std::size_t rows) {
    std::vector<std::string> lines;
    lines.reserve(rows);
    for (std::size_t i = 0; i < rows; ++i) {
        const std::string n = std::to_string(i);
        switch (i % 3) {
            case 0:
                lines.push_back("{$field" + n + "}=" + Sjis(u"値") + n);
                break;
            case 1:
                lines.push_back(Sjis(u"旧用語") + n + "=" + Sjis(u"新用語") + n);
                break;
            default:
                lines.push_back("oldword" + n + "=newword" + n);
                break;
        }
    }
    return lines;
}

}  // namespace corpus
