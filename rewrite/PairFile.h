#pragma once

// The pair list as a file: the pair file of kotobane-rewrite (one "target=replacement" line per pair,
// CP932, CR LF) and a two-column CSV for spreadsheets (RFC 4180 quoting, CP932 or UTF-8 with a byte
// order mark). Reading gives the lines of the pair list, or the one fault that refuses the file with the
// line it is on; writing gives the file's bytes, or the one row that the form cannot hold. Messages are
// CP932 bytes.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kotobane {

// Why a file cannot become a pair list, or a pair list cannot become a file.
struct PairFileFault {
    std::size_t Line = 0;  // the file's line (reading) or the grid's row (writing), from 1
    std::string What;      // what is wrong, CP932
};

// Either the outcome or the fault; Ok() tells which.
struct PairFileRead {
    std::vector<std::string> Lines;      // "key=value", in file order
    std::optional<PairFileFault> Fault;  // the one fault, when the file is refused
    bool Ok() const noexcept { return !Fault; }
};

struct PairFileWrite {
    std::string Bytes;
    std::optional<PairFileFault> Fault;  // the one fault, when the list is refused
    bool Ok() const noexcept { return !Fault; }
};

// The pair file: lines end at CR LF, CR or LF, and a final break adds no line; empty lines are passed
// over. Refused: a file in UTF-8 with a byte order mark or in UTF-16, and two lines whose targets are
// the same in any letter case.
PairFileRead ReadPairFile(std::string_view bytes);
// Every line followed by CR LF. Refused: a row whose target or replacement holds a line break, which a
// pair file cannot hold, and a target holding "=".
PairFileWrite WritePairFile(const std::vector<std::string>& lines);

enum class CsvEncoding { Cp932, Utf8Bom };

// A CSV file of two columns, target and replacement; UTF-8 when it starts with its byte order mark,
// CP932 otherwise. A record of one field is a target with an empty replacement, and empty records are
// passed over. Refused: a broken quote, a record of more than two fields, a target holding "=", two
// records whose targets are the same in any letter case, UTF-8 that is not well-formed, and a character
// that CP932 cannot hold.
PairFileRead ReadPairCsv(std::string_view bytes);
// Each row a record of two fields ended by CR LF; a field holding a comma, a quote or a line break is
// quoted, its quotes doubled. Refused in UTF-8: nothing (bytes that are no CP932 character travel as
// the private-use characters of the lossless conversion and come back as they were).
PairFileWrite WritePairCsv(const std::vector<std::string>& lines, CsvEncoding encoding);

// "<n> 行目: <what>", CP932.
std::string PairFileFaultText(const PairFileFault& fault);

}  // namespace kotobane
