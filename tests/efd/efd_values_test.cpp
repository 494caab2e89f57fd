// Amounts, dates, text decoding and line splitting of EFD files.
#include "host/efd/efd_values.h"

#include <gtest/gtest.h>

#include "host/base/date_time.h"
#include "host/efd/efd_importer.h"
#include "host/efd/efd_line_reader.h"
#include "host/efd/efd_text.h"

namespace {

// Checks the small functions that turn the text of an EFD file into values and back into messages,
// with no database or file involved. Most tests walk a table of inputs with expected results and
// name the failing input. Refused input matters as much as accepted input, since the parsers
// report failure through their return value.
struct AmountCase {
  const char* text;
  bool ok;
  std::int64_t cents;
};

TEST(EfdValues, AmountsWithADecimalCommaOrNone) {
  // Amounts become whole cents, and a third decimal is rounded: 12,345 gives 1235 and 12,344 gives
  // 1234. Thousands points, signs, and a comma without digits on both sides are refused.
  const AmountCase cases[] = {
      {"0", true, 0},           {"0,00", true, 0},
      {"19250", true, 1925000}, {"1234,56", true, 123456},
      {"0,5", true, 50},        {"12,345", true, 1235},
      {"12,344", true, 1234},   {"", false, 0},
      {"1.234,56", false, 0},   {"-5,00", false, 0},
      {"12,", false, 0},        {",50", false, 0},
      {"1,2a", false, 0},       {"12.50", false, 0},
  };
  for (const AmountCase& c : cases) {
    std::int64_t cents = -1;
    EXPECT_EQ(ParseEfdAmount(c.text, cents), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(cents, c.cents) << c.text;
    }
  }
}

TEST(EfdValues, DatesDayMonthYear) {
  TDateTime d = 0;
  ASSERT_TRUE(ParseEfdDate("29022024", d));
  EXPECT_EQ(DateToISO(d), "2024-02-29");
  // Covers a 29 February outside a leap year, a day and a month out of range, seven digits, a
  // letter, and empty text.
  for (const char* bad : {"29022023", "32012024", "01132024", "1012024", "0101202a", ""})
    EXPECT_FALSE(ParseEfdDate(bad, d)) << bad;
}

TEST(EfdValues, CentsFormattedForMessages) {
  EXPECT_EQ(FormatCents(0), "0,00");
  EXPECT_EQ(FormatCents(123456789), "1.234.567,89");
  EXPECT_EQ(FormatCents(-105), "-1,05");
}

TEST(EfdValues, MonthLinesCountTheirEntriesInTheRightNumber) {
  livro::EfdMonthSummary month;
  month.Estabelecimento = "LOJA";
  month.Key.Empresa = 1;
  month.Key.Estab = 2;
  month.Inicio = EncodeDate(2024, 3, 1);
  // The total is in cents, so 150 prints as 1,50.
  month.Contabil = 150;
  const std::pair<long, const char*> cases[] = {
      {0, "LOJA (1:2) 03/2024: 0 lançamentos, valor contábil 1,50"},
      {1, "LOJA (1:2) 03/2024: 1 lançamento, valor contábil 1,50"},
      {2, "LOJA (1:2) 03/2024: 2 lançamentos, valor contábil 1,50"},
  };
  for (const auto& [lines, expected] : cases) {
    month.Linhas = lines;
    EXPECT_EQ(MonthSummaryLine(month), expected);
  }
}

TEST(EfdText, Utf8IsToldFromLatin1) {
  EXPECT_TRUE(IsValidUtf8("AÇÃO são"));
  EXPECT_FALSE(IsValidUtf8("A\xC7\xC3O"));    // ISO-8859-1 "AÇÃO"
  EXPECT_FALSE(IsValidUtf8("\xC0\x80"));      // overlong
  EXPECT_FALSE(IsValidUtf8("\xED\xA0\x80"));  // surrogate
  std::string out;
  // Bytes 0x80, 0x93 and 0x94 are read as Windows-1252, where they are the euro sign and curly
  // quotes; in strict ISO-8859-1 they are control codes.
  AppendLatin1AsUtf8("A\xC7\xC3O \x80 \x93x\x94", out);
  EXPECT_EQ(out, "AÇÃO € “x”");
}

TEST(EfdLine, FieldsByPositionWithEmptyOnesAndShortTails) {
  livro::EfdLine line;
  ASSERT_TRUE(line.Split("|C190|000|5102||10,00|"));
  EXPECT_EQ(line.Reg(), "C190");
  EXPECT_EQ(line.FieldCount(), 5u);
  EXPECT_EQ(line.Field(2), "000");
  EXPECT_EQ(line.Field(4), "");
  EXPECT_EQ(line.Field(5), "10,00");
  // A field past the end reads as empty, so callers can ask for fields that a shorter record
  // lacks. The line itself must still begin and end with a bar.
  EXPECT_EQ(line.Field(12), "");
  EXPECT_FALSE(line.Split("C190|000|"));
  EXPECT_FALSE(line.Split("|C190|000"));
  EXPECT_FALSE(line.Split(""));
}

}  // namespace
