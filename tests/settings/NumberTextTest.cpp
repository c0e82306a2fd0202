/*
 * Checks the text rules for numbers in settings. ReadInteger and StrToIntDef read 32-bit integers
 * in decimal or hexadecimal, FormatFloat writes doubles in a fixed form with a chosen decimal
 * separator, and ReadFloat reads them back. Each test is a table of texts and expected values, and
 * the last test checks that writing and then reading a double returns it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include "settings/NumberText.h"

using namespace kotobane;

namespace {

// Only leading spaces are skipped, so a tab, a trailing space or line break, a fraction or an
// exponent refuses the text. A sign must come before the '$' or 0x prefix, never after it.
// Hexadecimal takes up to 32 bits read as signed, so $FFFFFFFF gives -1, while decimal must lie
// within the int32 range.
TEST(NumberText, IntegerRule) {
    struct Case {
        const char* text;
        std::optional<std::int32_t> expected;
    } cases[] = {
        {"0", 0},
        {"306", 306},
        {"-5", -5},
        {"+7", 7},
        {"   12", 12},
        {"$10", 16},
        {"$ff", 255},
        {"0x1F", 31},
        {"0X1f", 31},
        {"-$10", -16},
        {"$FFFFFFFF", -1},
        {"$80000000", std::numeric_limits<std::int32_t>::min()},
        {"2147483647", 2147483647},
        {"-2147483648", std::numeric_limits<std::int32_t>::min()},
        {"007", 7},
        {"", std::nullopt},
        {" ", std::nullopt},
        {"abc", std::nullopt},
        {"12\r\n", std::nullopt},
        {"12 ", std::nullopt},
        {"1.5", std::nullopt},
        {"\t5", std::nullopt},
        {"-", std::nullopt},
        {"$", std::nullopt},
        {"0x", std::nullopt},
        {"$G", std::nullopt},
        {"$-10", std::nullopt},
        {"2147483648", std::nullopt},
        {"-2147483649", std::nullopt},
        {"$100000000", std::nullopt},
        {"1e3", std::nullopt},
        {"\x82\x4F", std::nullopt},  // full-width 0
    };
    for (const Case& c : cases) EXPECT_EQ(ReadInteger(c.text), c.expected) << '"' << c.text << '"';
    // StrToIntDef returns its default only when ReadInteger refuses the text; "-0" is read, so it
    // gives 0, not 42.
    EXPECT_EQ(StrToIntDef("x", 42), 42);
    EXPECT_EQ(StrToIntDef("-0", 42), 0);
}

// Values get 15 significant digits with trailing zeros dropped, and the E form is used when the
// decimal exponent is 15 or more or below -4. Rounding comes first, so 999999999999999.9 becomes
// 1000000000000000, whose exponent 15 gives 1E15.
TEST(NumberText, FloatFormat) {
    struct Case {
        double value;
        const char* expected;
    } cases[] = {
        {0, "0"},
        {1, "1"},
        {-2.5, "-2.5"},
        {0.5, "0.5"},
        {100, "100"},
        {1.0 / 3, "0.333333333333333"},
        {2.0 / 3, "0.666666666666667"},
        {123456789012345.0, "123456789012345"},
        {1234567890123456.0, "1.23456789012346E15"},
        {1e15, "1E15"},
        {1e20, "1E20"},
        {0.0001, "0.0001"},
        {0.00012, "0.00012"},
        {0.00001, "1E-5"},
        {-1.5e-7, "-1.5E-7"},
        {0.1, "0.1"},
        {static_cast<double>(0.1f), "0.100000001490116"},
        {999999999999999.9, "1E15"},
        {std::numeric_limits<double>::infinity(), "INF"},
        {-std::numeric_limits<double>::infinity(), "-INF"},
        {std::nan(""), "NAN"},
    };
    for (const Case& c : cases) EXPECT_EQ(FormatFloat(c.value, '.'), c.expected) << c.expected;
    // The separator argument replaces the point, in the E form as well.
    EXPECT_EQ(FormatFloat(-2.5, ','), "-2,5");
    EXPECT_EQ(FormatFloat(1.5e-7, ','), "1,5E-7");
}

// Unlike integers, spaces are allowed on both sides but a line break is not. A bare point, an
// exponent without digits, an overflowing value and the INF text that FormatFloat writes are all
// refused.
TEST(NumberText, FloatRule) {
    struct Case {
        const char* text;
        std::optional<double> expected;
    } cases[] = {
        {"2.5", 2.5},
        {"-2.5", -2.5},
        {"+2", 2},
        {" 1.5 ", 1.5},
        {"1e3", 1000},
        {"1E-5", 0.00001},
        {"1.5E+2", 150},
        {".5", 0.5},
        {"5.", 5},
        {"0.333333333333333", 0.333333333333333},
        {"", std::nullopt},
        {"abc", std::nullopt},
        {".", std::nullopt},
        {"1e", std::nullopt},
        {"1,5", std::nullopt},
        {"1.5x", std::nullopt},
        {"1.2.3", std::nullopt},
        {"1e999", std::nullopt},
        {"INF", std::nullopt},
        {"1.5\r\n", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(ReadFloat(c.text, '.'), c.expected) << '"' << c.text << '"';
    // The separator must match, so with ',' a point is refused.
    EXPECT_EQ(ReadFloat("1,5", ','), 1.5);
    EXPECT_EQ(ReadFloat("1.5", ','), std::nullopt);
}

// Fifteen digits do not always give the exact double back, so EXPECT_DOUBLE_EQ allows a few units
// in the last place; a refused read becomes 0 and fails.
TEST(NumberText, FloatTextComesBack) {
    for (double value : {0.1, 0.333333333333333, 12345.678, -9.87654321e-12, 6.02214076e23, 1e-300})
        EXPECT_DOUBLE_EQ(ReadFloat(FormatFloat(value, '.'), '.').value_or(0), value) << value;
}

}  // namespace
