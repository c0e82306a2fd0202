// Fuzz target: value scrambling. Encoding any bytes and decoding the result gives them back, with the
// stocker's key alphabet and with any key alphabet of 16 different one-byte characters; decoding or
// scrambling any bytes with any key alphabet and any mode is safe.

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "textutil/CodePage.h"
#include "textutil/Scramble.h"

using namespace kotobane;

namespace {

void Check(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "check failed: %s\n", what);
        std::abort();
    }
}

// 16 different one-byte characters chosen by the input: a shuffle of the non-lead byte values.
std::string KeyFrom(FuzzedDataProvider& in) {
    std::string pool;
    for (int b = 1; b < 256; ++b)
        if (!IsDBCSLeadByte(static_cast<unsigned char>(b))) pool += static_cast<char>(b);
    std::string key;
    while (key.size() < 16) {
        const std::size_t at = in.ConsumeIntegralInRange<std::size_t>(0, pool.size() - 1);
        key += pool[at];
        pool.erase(at, 1);
    }
    return key;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    const std::string key = KeyFrom(in);
    const std::string anyKey = in.ConsumeRandomLengthString(24);
    const auto mode = static_cast<TScrambleMode>(in.ConsumeIntegral<std::uint8_t>());
    const std::string text = in.ConsumeRemainingBytesAsString();

    for (const std::string* k : {&DefaultScrambleKey(), &key}) {
        const std::string scrambled = ScrambleValue(text, *k, smEncode);
        Check(scrambled.size() == (text.empty() ? 0 : 1 + 4 * text.size()), "scrambled length");
        Check(text.empty() || scrambled.find_first_not_of(*k, 1) == std::string::npos, "scrambled alphabet");
        Check(ScrambleValue(scrambled, *k, smDecode) == text, "encode then decode");
        if (!text.empty() && text[0] != '_')
            Check(ScrambleValue(scrambled, *k, smAuto) == text, "auto decode");
    }

    // Damaged or made-up scrambled text, odd key alphabets and any mode: no crash, no report.
    ScrambleValue(text, anyKey, mode);
    ScrambleValue(text, anyKey, smDecode);
    ScrambleValue(text, key, smDecode);
    ScrambleDecode(text, anyKey);
    HexDecode(text);
    RestoreDigits(text, anyKey);
    return 0;
}
