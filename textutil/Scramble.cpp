#include "textutil/Scramble.h"

#include <cstdint>
#include <string_view>
#include <utility>

#include "textutil/CodePage.h"
#include "textutil/MbString.h"

namespace kotobane {

namespace {

constexpr std::string_view HexDigits = "0123456789ABCDEF";
constexpr std::size_t MinimumKeyLength = 16;

TScrambleErrorHook& ErrorHook() {
    static TScrambleErrorHook hook;
    return hook;
}

// The value of a one-byte hexadecimal digit in either letter case, -1 for anything else.
int HexValue(std::string_view c) noexcept {
    if (c.size() != 1) return -1;
    const char d = c[0];
    if (d >= '0' && d <= '9') return d - '0';
    if (d >= 'A' && d <= 'F') return d - 'A' + 10;
    if (d >= 'a' && d <= 'f') return d - 'a' + 10;
    return -1;
}

// Turns the working alphabet by one place: bytes 2 to 17 of the alphabet followed by its first byte.
// A longer alphabet is thereby cut to 16 bytes.
void Rotate(std::string& alphabet) {
    if (alphabet.empty()) return;
    if (alphabet.size() <= MinimumKeyLength) {
        const char first = alphabet.front();
        alphabet.erase(0, 1);
        alphabet.push_back(first);
    } else {
        alphabet = alphabet.substr(1, MinimumKeyLength);
    }
}

// Upper-case hexadecimal digits of the value without leading zeros.
void AppendHex(std::string& out, std::uint32_t value) {
    char digits[8];
    int n = 0;
    do {
        digits[n++] = HexDigits[value & 0xF];
        value >>= 4;
    } while (value != 0);
    while (n > 0) out += digits[--n];
}

}  // namespace

void SetScrambleErrorHook(TScrambleErrorHook hook) {
    ErrorHook() = std::move(hook);
}

const std::string& DefaultScrambleKey() {
    static const std::string key = "Kq7Zm2Xw9Rt4Pv6N";
    return key;
}

std::string HexEncode(const std::string& text) {
    std::string hex;
    hex.reserve(2 * text.size());
    for (const char c : text) {
        const auto b = static_cast<unsigned char>(c);
        hex += HexDigits[b >> 4];
        hex += HexDigits[b & 0xF];
    }
    return hex;
}

std::string HexDecode(const std::string& text) {
    const std::string_view all(text);
    std::string out;
    out.reserve(text.size() / 2 + 1);
    std::size_t i = 0;
    while (i < all.size()) {
        const std::string_view c1 = all.substr(i, CharLengthAt(all, i));
        i += c1.size();
        std::string_view c2;
        if (i < all.size()) {
            c2 = all.substr(i, CharLengthAt(all, i));
            i += c2.size();
        }
        const int high = HexValue(c1);
        if (high >= 0) {
            if (c2.empty() || c2 == std::string_view("\0", 1)) {
                out += static_cast<char>(high);
                continue;
            }
            const int low = HexValue(c2);
            if (low >= 0) {
                out += static_cast<char>(high * 16 + low);
                continue;
            }
        }
        // Not a hexadecimal pair: its first character passes through and the second is dropped.
        out += c1;
    }
    return out;
}

std::string SubstituteDigits(const std::string& hex, const std::string& key) {
    const std::string_view all(hex);
    std::string alphabet = key;
    std::string out;
    out.reserve(hex.size());
    for (std::size_t i = 0; i < all.size();) {
        const std::string_view digit = all.substr(i, CharLengthAt(all, i));
        i += digit.size();
        // The digit's place in the digit order counted from 1; 0 (nothing written) for anything else.
        const std::size_t at = digit.size() == 1 ? HexDigits.find(digit[0]) : std::string_view::npos;
        const auto place = at == std::string_view::npos ? 0 : static_cast<std::int32_t>(at) + 1;
        out += MbCopy(alphabet, place, 1);
        Rotate(alphabet);
    }
    return out;
}

std::string RestoreDigits(const std::string& text, const std::string& key) {
    std::string alphabet = key;
    std::string out;
    out.reserve(text.size());
    for (const char b : text) {
        const std::size_t at = alphabet.find(b);
        if (at == std::string::npos)
            out += "FFFFFFFF";  // place 0 less one, as an unsigned 32-bit number
        else
            AppendHex(out, static_cast<std::uint32_t>(at));
        Rotate(alphabet);
    }
    return out;
}

std::string ScrambleEncode(const std::string& plain, const std::string& key) {
    // Built by appending: GCC 12 at -O3 misreads `"_" + std::string&&` as an overlapping copy.
    std::string out = "_";
    out += SubstituteDigits(HexEncode(HexEncode(plain)), key);
    return out;
}

std::string ScrambleDecode(const std::string& text, const std::string& key) {
    return HexDecode(HexDecode(RestoreDigits(text, key)));
}

std::string ScrambleValue(const std::string& text, const std::string& key, TScrambleMode mode) {
    if (text.empty()) return {};
    if (key.size() < MinimumKeyLength) {
        // A copy, so that a hook that replaces itself while it runs stays alive.
        const TScrambleErrorHook hook = ErrorHook();
        if (hook) hook(ScramblePasswordErrorText);
        return {};
    }
    const bool marked = text.front() == '_';
    switch (mode) {
        case smAuto:
            return marked ? ScrambleDecode(text.substr(1), key) : ScrambleEncode(text, key);
        case smEncode:
            return ScrambleEncode(text, key);
        case smDecode:
            return ScrambleDecode(marked ? text.substr(1) : text, key);
    }
    return {};
}

}  // namespace kotobane
