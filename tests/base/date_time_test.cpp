// TDateTime encoding, decoding and text forms.
#include "host/base/date_time.h"

#include <gtest/gtest.h>

#include "host/base/exception.h"

namespace {

// Checks dates held as a count of days with the time of day as the fraction: day 0 is 1899-12-30,
// so 1900-01-01 is 2. The table takes each calendar date through EncodeDate and DecodeDate, and
// the later tests use EncodeDate to state what day arithmetic, the short date text and the ISO
// text should give.
struct DateCase {
  int year, month, day;
  double serial;
};

class DateSerialTest : public ::testing::TestWithParam<DateCase> {};

TEST_P(DateSerialTest, EncodesAndDecodes) {
  const DateCase& c = GetParam();
  EXPECT_EQ(EncodeDate(c.year, c.month, c.day), c.serial);
  int y = 0, m = 0, d = 0;
  DecodeDate(c.serial, y, m, d);
  EXPECT_EQ(y, c.year);
  EXPECT_EQ(m, c.month);
  EXPECT_EQ(d, c.day);
  // The time of day does not change the day (before 1899-12-30 it is counted away from zero).
  DecodeDate(c.serial + (c.serial < 0 ? -0.75 : 0.75), y, m, d);
  // For 1899-12-29 the serial becomes -1.75, which still belongs to day -1; adding 0.75 would give
  // -0.25, whose whole part is day 0.
  EXPECT_EQ(d, c.day);
}

INSTANTIATE_TEST_SUITE_P(Days, DateSerialTest,
                         ::testing::Values(DateCase{1899, 12, 30, 0}, DateCase{1899, 12, 31, 1},
                                           DateCase{1900, 1, 1, 2}, DateCase{2000, 2, 29, 36585},
                                           DateCase{2020, 1, 1, 43831},
                                           DateCase{2020, 2, 20, 43881}, DateCase{1899, 12, 29, -1},
                                           DateCase{9999, 12, 31, 2958465}));

TEST(EncodeDateTest, RejectsDaysThatDoNotExist) {
  EXPECT_THROW(EncodeDate(2021, 2, 29), Exception);
  EXPECT_THROW(EncodeDate(2021, 13, 1), Exception);
  EXPECT_THROW(EncodeDate(2021, 4, 31), Exception);
  EXPECT_THROW(EncodeDate(0, 1, 1), Exception);
  TDateTime untouched = 7;
  // 1900 is no leap year, as a century year has to divide by 400. A failed call leaves the output
  // variable as it was.
  EXPECT_FALSE(TryEncodeDate(1900, 2, 29, untouched));
  EXPECT_EQ(untouched, 7);
}

TEST(DateHelpersTest, IncDayAndParts) {
  const TDateTime d = EncodeDate(2020, 2, 28);
  EXPECT_EQ(IncDay(d), EncodeDate(2020, 2, 29));
  EXPECT_EQ(IncDay(d, 2), EncodeDate(2020, 3, 1));
  EXPECT_EQ(IncDay(d, -28), EncodeDate(2020, 1, 31));
  EXPECT_EQ(YearOf(d), 2020);
  EXPECT_EQ(MonthOf(d), 2);
  EXPECT_EQ(DayOf(d), 28);
}

TEST(DateTextTest, ShortDateFormat) {
  EXPECT_EQ(DateToStr(EncodeDate(2020, 2, 5)), "05/02/2020");
  TFormatSettings fs;
  fs.ShortDateFormat = "d/m/yy";
  fs.DateSeparator = '-';
  // The slash in the pattern prints as DateSeparator, and a single d or m prints no leading zero.
  EXPECT_EQ(DateToStr(EncodeDate(2020, 2, 5), fs), "5-2-20");
  fs.ShortDateFormat = "yyyy/mm/dd";
  EXPECT_EQ(DateToStr(EncodeDate(2020, 2, 5), fs), "2020-02-05");
}

TEST(DateTextTest, StrToDateDef) {
  EXPECT_EQ(StrToDateDef("05/02/2020", -1), EncodeDate(2020, 2, 5));
  EXPECT_EQ(StrToDateDef(" 5/2/2020 ", -1), EncodeDate(2020, 2, 5));
  // Two-digit years can land in either century: 20 reads as 2020, 99 as 1999.
  EXPECT_EQ(StrToDateDef("05/02/20", -1), EncodeDate(2020, 2, 5));
  EXPECT_EQ(StrToDateDef("05/02/99", -1), EncodeDate(1999, 2, 5));
  // Each of these gives the default: no text, a day that does not exist, another order of parts, a
  // missing year, and stray characters before or after the date.
  for (const char* bad : {"", "31/02/2020", "2020-02-05", "05/02", "a5/02/2020", "05/02/2020x"}) {
    EXPECT_EQ(StrToDateDef(bad, -1), -1) << bad;
  }
}

TEST(DateTextTest, IsoForm) {
  EXPECT_EQ(DateToISO(EncodeDate(2020, 2, 5)), "2020-02-05");
  TDateTime d = 0;
  ASSERT_TRUE(TryISOToDate("2020-02-05", d));
  EXPECT_EQ(d, EncodeDate(2020, 2, 5));
  // A time after the date is accepted but dropped, so the result is the whole day.
  ASSERT_TRUE(TryISOToDate("2020-02-05 13:45:00", d));
  EXPECT_EQ(d, EncodeDate(2020, 2, 5));
  for (const char* bad : {"2020-2-5", "2020-02-30", "05/02/2020", "2020-02-05x", ""}) {
    EXPECT_FALSE(TryISOToDate(bad, d)) << bad;
  }
}

}  // namespace
