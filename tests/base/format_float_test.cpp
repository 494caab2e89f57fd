// FormatFloat and FloatToStr with the Brazilian settings.
#include "host/base/format_float.h"

#include <gtest/gtest.h>

#include "host/base/exception.h"

namespace {

// Runs patterns and values through FormatFloat and compares the text, by default with a comma for
// decimals and a point for thousands. Surplus digits are rounded half away from zero, judged by
// the decimal value as written and not by the binary double. Further tests pass other separators
// and patterns that raise, and FloatToStr, which takes no pattern, has a table of its own.
struct FormatCase {
  const char* pattern;
  double value;
  const char* expected;
};

class FormatFloatTest : public ::testing::TestWithParam<FormatCase> {};

TEST_P(FormatFloatTest, FormatsAsTheBookPrints) {
  const FormatCase& c = GetParam();
  EXPECT_EQ(FormatFloat(c.pattern, c.value), c.expected) << c.pattern << " " << c.value;
}

// 1.005 is stored slightly below that value and still gives 1,01, so rounding the plain double
// would fail here. 999.995 carries into a new group and becomes 1.000,00. A value that rounds to
// zero loses its sign (-0.004 gives 0,00), while -0.005 gives -0,01. Zeros in a pattern set a
// minimum of digits, not a limit: 00 prints 100 in full.
INSTANTIATE_TEST_SUITE_P(
    Patterns, FormatFloatTest,
    ::testing::Values(
        FormatCase{"#,##0.00", 1234.5, "1.234,50"}, FormatCase{"#,##0.00", 0, "0,00"},
        FormatCase{"#,##0.00", -1234.567, "-1.234,57"}, FormatCase{"#,##0.00", 1.005, "1,01"},
        FormatCase{"#,##0.00", -1.005, "-1,01"}, FormatCase{"#,##0.00", 2.675, "2,68"},
        FormatCase{"#,##0.00", 0.1 + 0.2, "0,30"}, FormatCase{"#,##0.00", -0.004, "0,00"},
        FormatCase{"#,##0.00", -0.005, "-0,01"}, FormatCase{"#,##0.00", 999.995, "1.000,00"},
        FormatCase{"#,##0.00", 1234567.891, "1.234.567,89"},
        FormatCase{"#,##0.00", 123456789012.34, "123.456.789.012,34"},
        FormatCase{"#,##0.00", 0.5, "0,50"}, FormatCase{"#,##0.00", 100, "100,00"},
        FormatCase{"#,##0.00", 100000, "100.000,00"}, FormatCase{"#0", 12.4, "12"},
        FormatCase{"#0", 12.5, "13"}, FormatCase{"#0", -12.5, "-13"}, FormatCase{"#0", 0.4, "0"},
        FormatCase{"#0", -0.4, "0"}, FormatCase{"00", 5, "05"}, FormatCase{"00", 0, "00"},
        FormatCase{"00", 100, "100"}, FormatCase{"00", 9.5, "10"},
        FormatCase{"0000", 12345, "12345"}, FormatCase{"0000", 7, "0007"},
        FormatCase{"0.##", 1.5, "1,5"}, FormatCase{"0.##", 2, "2"}));

TEST(FormatFloatSettings, UsesTheGivenSeparators) {
  TFormatSettings us;
  us.DecimalSeparator = '.';
  us.ThousandSeparator = ',';
  EXPECT_EQ(FormatFloat("#,##0.00", 1234.5, us), "1,234.50");
}

TEST(FormatFloatErrors, RejectsUnknownPatternCharacters) {
  EXPECT_THROW(FormatFloat("#,##0.00 R$", 1), Exception);
  // A second decimal point is refused although each character is allowed by itself.
  EXPECT_THROW(FormatFloat("0.0.0", 1), Exception);
}

struct FloatToStrCase {
  double value;
  const char* expected;
};

class FloatToStrTest : public ::testing::TestWithParam<FloatToStrCase> {};

TEST_P(FloatToStrTest, WritesTheShortDecimal) {
  EXPECT_EQ(FloatToStr(GetParam().value), GetParam().expected);
}

// 0.1 + 0.2 is 0.30000000000000004 as a double, so the text carries fewer digits than an exact
// round trip needs. No thousand separators are written, and the exponent has neither a plus sign
// nor padding.
INSTANTIATE_TEST_SUITE_P(Values, FloatToStrTest,
                         ::testing::Values(FloatToStrCase{12.4, "12,4"}, FloatToStrCase{0, "0"},
                                           FloatToStrCase{-3, "-3"},
                                           FloatToStrCase{0.1 + 0.2, "0,3"},
                                           FloatToStrCase{1234567.25, "1234567,25"},
                                           FloatToStrCase{1e20, "1E20"},
                                           FloatToStrCase{0.00001, "1E-5"}));

}  // namespace
