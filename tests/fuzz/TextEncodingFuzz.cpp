// Fuzz target: the lossless UTF-8 display conversion and the encoding detection. Decoding any bytes
// and encoding the result gives the bytes back; encoding any UTF-16 units (lone surrogates
// included) is safe; the detection gives the same answer whole and in two pieces.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "textutil/TextEncoding.h"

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

    Check(Utf8FromUnicode(Utf8ToUnicode(bytes)) == bytes, "decode then encode");

    std::u16string units(size / 2, u'\0');
    for (std::size_t i = 0; i < units.size(); ++i)
        units[i] = static_cast<char16_t>(data[2 * i] | (data[2 * i + 1] << 8));
    const std::string encoded = Utf8FromUnicode(units);
    Check(Utf8FromUnicode(Utf8ToUnicode(encoded)) == encoded, "encode, decode, encode");

    const DetectedEncoding whole = DetectEncoding(bytes);
    const std::size_t split = size ? data[0] % (size + 1) : 0;
    EncodingSniffer sniffer;
    sniffer.Feed(std::string_view(bytes).substr(0, split));
    const bool decided = sniffer.Decided();
    const DetectedEncoding early = sniffer.Finish();
    sniffer.Feed(std::string_view(bytes).substr(split));
    Check(sniffer.Finish() == whole, "detection in two pieces");
    Check(!decided || early == whole, "a decided detection stays");
    return 0;
}
