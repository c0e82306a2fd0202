// Fuzz target: the lossless code page conversion. Decoding any bytes and encoding the result gives
// the bytes back; encoding any UTF-16 units (lone surrogates included) is safe; case folding keeps
// the length and the character starts.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/fuzz/FuzzModel.h"
#include "textutil/CodePage.h"

using namespace kotobane;

namespace {

void Check(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "check failed: %s\n", what);
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);

    const std::u16string decoded = Cp932ToUnicode(bytes);
    Check(Cp932FromUnicode(decoded) == bytes, "decode then encode");

    std::u16string units(size / 2, u'\0');
    for (std::size_t i = 0; i < units.size(); ++i)
        units[i] = static_cast<char16_t>(data[2 * i] | (data[2 * i + 1] << 8));
    const std::string encoded = Cp932FromUnicode(units);
    Check(Cp932FromUnicode(Cp932ToUnicode(encoded)) == encoded, "encode, decode, encode");

    const std::string upper = AnsiUpperCase(bytes);
    const std::string lower = AnsiLowerCase(bytes);
    Check(upper.size() == bytes.size() && lower.size() == bytes.size(), "folding keeps the length");
    Check(model::Starts(upper) == model::Starts(bytes), "upper-casing keeps the character starts");
    Check(model::Starts(lower) == model::Starts(bytes), "lower-casing keeps the character starts");
    Check(AnsiSameText(bytes, lower) == (AnsiCaseFold(bytes) == AnsiCaseFold(lower)), "case-blind equality");
    return 0;
}
