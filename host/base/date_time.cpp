// Date functions over TDateTime (days since 30/12/1899): encoding, decoding, text forms.
#include "host/base/date_time.h"

#include <fmt/format.h>

#include <cmath>
#include <vector>

#include "host/base/exception.h"
#include "host/base/strings.h"

namespace {

// Days from 1970-01-01 to 1899-12-30 is -25569.
constexpr long long kUnixEpochOffset = 25569;
// Whole day numbers, both inclusive: a time on the last day, such as 2958465.75, is still a valid
// date, so DecodeDate compares with kMaxDate + 1.
constexpr double kMaxDate = 2958465.0;  // 31/12/9999
constexpr double kMinDate = -693593.0;  // 01/01/0001

bool IsLeapYear(int year) {
  return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// `month` must already be 1 to 12, since it indexes the table; IsValidDate tests the month before
// it calls this.
int DaysInMonth(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

bool IsValidDate(int year, int month, int day) {
  return year >= 1 && year <= 9999 && month >= 1 && month <= 12 && day >= 1 &&
         day <= DaysInMonth(year, month);
}

// Days since 1970-01-01 of a civil date (proleptic Gregorian).
long long DaysFromCivil(int y, int m, int d) {
  // Years are counted from March, so January and February belong to the year before and the leap
  // day falls at the end of the year.
  y -= m <= 2 ? 1 : 0;
  const long long era = (y >= 0 ? y : y - 399) / 400;
  const long long yoe = y - era * 400;
  // With March as month 0, (153 * month + 2) / 5 gives the days before each month: 0 for March, 31
  // for April, 61 for May.
  const long long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const long long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // 400 years have 146097 days, and 719468 moves the origin from 0000-03-01 to 1970-01-01. For
  // 1899-12-30: 4 * 146097 + 109511 - 719468 = -25569, which the epoch offset turns into day 0.
  return era * 146097 + doe - 719468;
}

// The inverse of DaysFromCivil, with the same 400-year eras and years starting in March.
void CivilFromDays(long long z, int& year, int& month, int& day) {
  z += 719468;
  const long long era = (z >= 0 ? z : z - 146096) / 146097;
  const long long doe = z - era * 146097;
  // Takes the leap days out before dividing by 365. On the last day of an era, 146096 - 100 + 4 -
  // 1 = 145999, which gives year 399 and not 400.
  const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  // Day 31 of the March-based year gives 157 / 153 = 1, which is April.
  const long long mp = (5 * doy + 2) / 153;
  day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  year = static_cast<int>(yoe + era * 400 + (month <= 2 ? 1 : 0));
}

bool AllDigits(const std::string& s) {
  if (s.empty()) return false;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

}  // namespace

bool TryEncodeDate(int year, int month, int day, TDateTime& result) {
  if (!IsValidDate(year, month, day)) return false;
  // 01/01/1900 gives -25567 + 25569 = 2.
  result = static_cast<double>(DaysFromCivil(year, month, day) + kUnixEpochOffset);
  return true;
}

TDateTime EncodeDate(int year, int month, int day) {
  TDateTime result = 0;
  if (!TryEncodeDate(year, month, day, result)) throw Exception("Invalid argument to date encode");
  return result;
}

void DecodeDate(TDateTime date, int& year, int& month, int& day) {
  // The range test comes before the cast to an integer, which is undefined for NaN, infinities and
  // values too large for it.
  if (!std::isfinite(date) || date < kMinDate || date >= kMaxDate + 1) {
    throw Exception("Invalid argument to date decode");
  }
  // Truncates toward zero because the fraction is the time even before day 0: -1.25 is 29/12/1899
  // at 06:00, where rounding down would give the 28th.
  CivilFromDays(static_cast<long long>(std::trunc(date)) - kUnixEpochOffset, year, month, day);
}

// Plain addition without a range check; a result outside the supported years is refused later,
// when DecodeDate reads it.
TDateTime IncDay(TDateTime date, int days) {
  return date + days;
}

int YearOf(TDateTime date) {
  int y = 0, m = 0, d = 0;
  DecodeDate(date, y, m, d);
  return y;
}

int MonthOf(TDateTime date) {
  int y = 0, m = 0, d = 0;
  DecodeDate(date, y, m, d);
  return m;
}

int DayOf(TDateTime date) {
  int y = 0, m = 0, d = 0;
  DecodeDate(date, y, m, d);
  return d;
}

std::string DateToStr(TDateTime date, const TFormatSettings& fs) {
  int y = 0, m = 0, d = 0;
  DecodeDate(date, y, m, d);
  std::string result;
  const std::string& f = fs.ShortDateFormat;
  for (std::size_t i = 0; i < f.size();) {
    // Setting bit 0x20 folds the ASCII case, so "DD/MM/YYYY" works like "dd/mm/yyyy"; other
    // characters are written from f[i], not from the folded one.
    const char c = static_cast<char>(f[i] | 0x20);
    std::size_t run = 1;
    if (c == 'd' || c == 'm' || c == 'y') {
      while (i + run < f.size() && static_cast<char>(f[i + run] | 0x20) == c) ++run;
    }
    if (c == 'd') {
      result += run == 1 ? fmt::format("{}", d) : fmt::format("{:02}", d);
    } else if (c == 'm') {
      result += run == 1 ? fmt::format("{}", m) : fmt::format("{:02}", m);
    } else if (c == 'y') {
      // One or two letters give a two-digit year (2005 as "05"), three or more give four digits.
      result += run <= 2 ? fmt::format("{:02}", y % 100) : fmt::format("{:04}", y);
    } else if (f[i] == '/') {
      result += fs.DateSeparator;
    } else {
      result += f[i];
    }
    i += run;
  }
  return result;
}

TDateTime StrToDateDef(const std::string& text, TDateTime def, const TFormatSettings& fs) {
  // Order of day, month and year as the short date format gives them.
  std::vector<char> order;
  for (char ch : fs.ShortDateFormat) {
    const char c = static_cast<char>(ch | 0x20);
    // A run of one letter counts once, so "dd/mm/yyyy" becomes d, m, y.
    if ((c == 'd' || c == 'm' || c == 'y') && (order.empty() || order.back() != c)) {
      order.push_back(c);
    }
  }
  if (order.size() != 3) return def;
  std::vector<std::string> parts;
  const std::string trimmed = Trim(text);
  std::size_t start = 0;
  for (std::size_t i = 0; i <= trimmed.size(); ++i) {
    // The extra step at the end of the text closes the last part. "1//2020" gives three parts, and
    // the empty one is refused by AllDigits.
    if (i == trimmed.size() || trimmed[i] == fs.DateSeparator) {
      parts.push_back(trimmed.substr(start, i - start));
      start = i + 1;
    }
  }
  if (parts.size() != 3) return def;
  int year = 0, month = 0, day = 0;
  for (std::size_t i = 0; i < 3; ++i) {
    // With digits only and at most four of them, std::stoi cannot throw.
    if (!AllDigits(parts[i]) || parts[i].size() > 4) return def;
    const int value = std::stoi(parts[i]);
    if (order[i] == 'd') {
      day = value;
    } else if (order[i] == 'm') {
      month = value;
    } else {
      // "49" becomes 2049 and "50" becomes 1950, while "050" has three digits and stays year 50.
      year = value;
      // Two-digit years: 00-49 in this century, 50-99 in the previous one.
      if (parts[i].size() <= 2) year += value < 50 ? 2000 : 1900;
    }
  }
  TDateTime result = def;
  return TryEncodeDate(year, month, day, result) ? result : def;
}

std::string DateToISO(TDateTime date) {
  int y = 0, m = 0, d = 0;
  DecodeDate(date, y, m, d);
  return fmt::format("{:04}-{:02}-{:02}", y, m, d);
}

bool TryISOToDate(const std::string& text, TDateTime& result) {
  // The length is tested first, so the fixed positions below exist.
  if (text.size() < 10 || text[4] != '-' || text[7] != '-') return false;
  if (text.size() > 10 && text[10] != ' ' && text[10] != 'T') return false;
  const std::string y = text.substr(0, 4);
  const std::string m = text.substr(5, 2);
  const std::string d = text.substr(8, 2);
  if (!AllDigits(y) || !AllDigits(m) || !AllDigits(d)) return false;
  return TryEncodeDate(std::stoi(y), std::stoi(m), std::stoi(d), result);
}
