// TVariant conversions and the small text helpers.
#include <gtest/gtest.h>

#include "host/base/exception.h"
#include "host/base/strings.h"
#include "host/base/variant.h"
#include "support/expect_throw.h"

namespace {

// Covers how TVariant converts between empty, number, text and date, and the text helpers it is
// used with. A variant keeps the kind it was built with and converts when it is read; text that
// does not parse raises instead of giving a default. Equality looks at the kind as well as the
// value, except that integers and floats compare as numbers.
TEST(VariantTest, TextForms) {
  EXPECT_EQ(TVariant().AsString(), "");
  EXPECT_EQ(TVariant(42).AsString(), "42");
  EXPECT_EQ(TVariant(12.4).AsString(), "12,4");
  EXPECT_EQ(TVariant("RS").AsString(), "RS");
  EXPECT_EQ(TVariant::Date(EncodeDate(2020, 2, 20)).AsString(), "20/02/2020");
}

TEST(VariantTest, Integers) {
  EXPECT_EQ(TVariant(std::int64_t{1} << 40).AsInteger(), std::int64_t{1} << 40);
  // A half rounds away from zero on both sides.
  EXPECT_EQ(TVariant(2.5).AsInteger(), 3);
  EXPECT_EQ(TVariant(-2.5).AsInteger(), -3);
  EXPECT_EQ(TVariant("17").AsInteger(), 17);
  // A date drops its time of day: 43831.75 gives 43831, where rounding would give 43832.
  EXPECT_EQ(TVariant::Date(43831.75).AsInteger(), 43831);
  EXPECT_THROW_MSG((void)TVariant("12a").AsInteger(), Exception,
                   "'12a' is not a valid integer value");
  // The empty variant has no integer value, although it reads as an empty text.
  EXPECT_THROW((void)TVariant().AsInteger(), Exception);
}

TEST(VariantTest, FloatsAndDates) {
  EXPECT_EQ(TVariant("12,5").AsFloat(), 12.5);
  EXPECT_EQ(TVariant("12.5").AsFloat(), 12.5);
  EXPECT_THROW((void)TVariant("x").AsFloat(), Exception);
  // Text is read as a date in the ISO form as well as in the short date form.
  EXPECT_EQ(TVariant("2020-02-20").AsDateTime(), EncodeDate(2020, 2, 20));
  EXPECT_EQ(TVariant("20/02/2020").AsDateTime(), EncodeDate(2020, 2, 20));
  EXPECT_THROW((void)TVariant("30/02/2020").AsDateTime(), Exception);
}

TEST(VariantTest, Equality) {
  EXPECT_EQ(TVariant(), TVariant::Null());
  EXPECT_EQ(TVariant(2), TVariant(2.0));
  EXPECT_EQ(TVariant("a"), TVariant(std::string("a")));
  EXPECT_FALSE(TVariant("1") == TVariant(1));
  EXPECT_FALSE(TVariant::Date(1) == TVariant(1.0));
  EXPECT_EQ(TVariant::Date(5), TVariant::Date(5));
}

TEST(StringsTest, StrToIntDef) {
  EXPECT_EQ(StrToIntDef("123", -1), 123);
  EXPECT_EQ(StrToIntDef("-7", 0), -7);
  EXPECT_EQ(StrToIntDef("+7", 0), 7);
  // 99999999999 does not fit 32 bits and gives the default, just like text that is no number.
  for (const char* bad : {"", " 1", "1 ", "1.0", "x", "99999999999", "+-1", "+"}) {
    EXPECT_EQ(StrToIntDef(bad, -99), -99) << bad;
  }
}

TEST(StringsTest, TextHelpers) {
  EXPECT_EQ(IntToStr(-12), "-12");
  EXPECT_EQ(Trim(" \t a b \r\n"), "a b");
  EXPECT_EQ(Trim("   "), "");
  EXPECT_EQ(UpperCase("DataInicial_1"), "DATAINICIAL_1");
  EXPECT_TRUE(SameText("DataInicial", "DATAINICIAL"));
  EXPECT_FALSE(SameText("Data", "DataX"));
  // Characters are counted, not bytes: ç and ã take two bytes each, so these ten bytes have length
  // 8.
  EXPECT_EQ(Utf8Length("Apuração"), 8);
  EXPECT_EQ(Utf8Length(""), 0);
}

}  // namespace
