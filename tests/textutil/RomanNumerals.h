#pragma once

// The forty codes of the Roman numerals one to ten in code page 932: each numeral has a small form in
// the IBM rows (FA 40..) and in their NEC selection (EE EF..), and a capital form in the NEC row
// (87 54..) and in the IBM rows (FA 4A..). Windows' upper-casing folds both small forms to the NEC
// capital and leaves the IBM capital as it is; case-blind matching takes all four codes of a numeral
// as one character.

#include <string>
#include <vector>

namespace numerals {

struct Code {
    std::string bytes;
    int numeral;  // 1..10
    const char* form;
};

inline std::vector<Code> AllCodes() {
    struct Row {
        unsigned first;
        const char* form;
    };
    const Row rows[] = {
        {0xEEEF, "small NEC-selected IBM"},
        {0xFA40, "small IBM"},
        {0x8754, "capital NEC"},
        {0xFA4A, "capital IBM"},
    };
    std::vector<Code> codes;
    for (const Row& row : rows) {
        for (unsigned n = 0; n < 10; ++n) {
            const unsigned code = row.first + n;
            codes.push_back({{static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)},
                             static_cast<int>(n + 1),
                             row.form});
        }
    }
    return codes;
}

// "FA 4A (capital IBM 1)", for messages.
inline std::string Describe(const Code& c) {
    static const char* digits = "0123456789ABCDEF";
    std::string s;
    for (unsigned char b : c.bytes) {
        if (!s.empty()) s += ' ';
        s += digits[b >> 4];
        s += digits[b & 15];
    }
    return s + " (" + c.form + " " + std::to_string(c.numeral) + ")";
}

}  // namespace numerals
