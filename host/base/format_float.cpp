// FormatFloat over a 15-significant-digit decimal reading of the value, and FloatToStr.
#include "host/base/format_float.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

#include "host/base/exception.h"

namespace {

// Significant digits of a double the platform reads before rounding to a pattern.
constexpr int kSignificantDigits = 15;

// '0' places are always printed; decimals between minDecimals and maxDecimals are printed only up
// to the last one that is not zero.
struct TPattern {
  int minIntDigits = 0;
  bool grouping = false;
  int minDecimals = 0;
  int maxDecimals = 0;
};

// "#,##0.00" gives one integer digit at least, grouping, and exactly two decimals.
TPattern ParsePattern(const std::string& pattern) {
  TPattern p;
  bool afterPoint = false;
  for (char c : pattern) {
    if (c == '.') {
      if (afterPoint) throw Exception("Invalid format pattern '" + pattern + "'");
      afterPoint = true;
    } else if (c == '0') {
      if (afterPoint) {
        ++p.maxDecimals;
        // A '0' also makes the '#' places before it required: ".#0" needs two decimals.
        p.minDecimals = p.maxDecimals;
      } else {
        ++p.minIntDigits;
      }
    } else if (c == '#') {
      if (afterPoint) ++p.maxDecimals;
    } else if (c == ',') {
      if (!afterPoint) p.grouping = true;
    } else {
      throw Exception("Invalid format pattern '" + pattern + "'");
    }
  }
  // Even "#.0" prints a digit before the separator: 0.5 becomes "0,5".
  if (p.minIntDigits < 1) p.minIntDigits = 1;
  return p;
}

// The absolute value as decimal digits: integer part and fraction part, 15 significant digits.
void DecimalDigits(double value, std::string& intPart, std::string& fracPart) {
  char buf[64];
  // Reading 15 digits hides the binary error of the double: 1.005 is stored slightly below that
  // value but is read as 1.00500000000000, so two decimals give 1.01.
  auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::scientific,
                           kSignificantDigits - 1);
  const std::string text(buf, res.ptr);
  const std::size_t e = text.find('e');
  std::string digits;
  for (std::size_t i = 0; i < e; ++i) {
    if (text[i] != '.') digits += text[i];
  }
  const int exponent = std::atoi(text.c_str() + e + 1);
  // 12.5 is 1.25e+01, so two digits precede the point; 0.05 is 5e-02, so pointPos is -1 and one
  // zero goes in front of its digits in the fraction.
  const int pointPos = exponent + 1;  // digits before the decimal point
  if (pointPos <= 0) {
    intPart.assign(1, '0');  // not = "0": g++ 12 raises a false -Wrestrict on it
    fracPart.assign(static_cast<std::size_t>(-pointPos), '0');
    fracPart += digits;
  } else if (static_cast<std::size_t>(pointPos) >= digits.size()) {
    // Beyond 15 digits the integer part is filled with zeros: 1e20 has pointPos 21 and gets six of
    // them.
    intPart = digits;
    intPart.append(static_cast<std::size_t>(pointPos) - digits.size(), '0');
    fracPart.clear();
  } else {
    intPart = digits.substr(0, static_cast<std::size_t>(pointPos));
    fracPart = digits.substr(static_cast<std::size_t>(pointPos));
  }
}

// Rounds the decimal digits half away from zero to `decimals` fraction digits.
void RoundDigits(std::string& intPart, std::string& fracPart, int decimals) {
  const auto keep = static_cast<std::size_t>(decimals);
  if (fracPart.size() <= keep) {
    fracPart.append(keep - fracPart.size(), '0');
    return;
  }
  // The first dropped digit alone decides. The digits carry no sign, so a half moves away from
  // zero for negative values too.
  const bool up = fracPart[keep] >= '5';
  fracPart.resize(keep);
  if (!up) return;
  // Both parts are joined so a carry can cross the point: 9.99 to one decimal goes from "99" to
  // "00", then to "100", and is split into "10" and "0".
  std::string all = intPart + fracPart;
  int i = static_cast<int>(all.size()) - 1;
  while (i >= 0 && all[static_cast<std::size_t>(i)] == '9') {
    all[static_cast<std::size_t>(i)] = '0';
    --i;
  }
  if (i < 0) {
    all.insert(all.begin(), '1');
  } else {
    ++all[static_cast<std::size_t>(i)];
  }
  intPart = all.substr(0, all.size() - keep);
  fracPart = all.substr(all.size() - keep);
}

}  // namespace

std::string FormatFloat(const std::string& pattern, double value, const TFormatSettings& fs) {
  // The pattern is parsed before the special values, so a bad pattern raises even for NaN.
  const TPattern p = ParsePattern(pattern);
  if (std::isnan(value)) return "NAN";
  if (std::isinf(value)) return value < 0 ? "-INF" : "INF";
  std::string intPart;
  std::string fracPart;
  DecimalDigits(value, intPart, fracPart);
  RoundDigits(intPart, fracPart, p.maxDecimals);
  while (static_cast<int>(fracPart.size()) > p.minDecimals && fracPart.back() == '0') {
    fracPart.pop_back();
  }
  const std::size_t firstNonZero = intPart.find_first_not_of('0');
  intPart = firstNonZero == std::string::npos ? std::string() : intPart.substr(firstNonZero);
  // Tested after rounding, so -0.001 with "0.00" prints "0,00" without a minus sign.
  const bool isZero = intPart.empty() && fracPart.find_first_not_of('0') == std::string::npos;
  if (static_cast<int>(intPart.size()) < p.minIntDigits) {
    intPart.insert(0, static_cast<std::size_t>(p.minIntDigits) - intPart.size(), '0');
  }
  std::string result = value < 0 && !isZero ? "-" : "";
  for (std::size_t i = 0; i < intPart.size(); ++i) {
    // A separator goes where the digits left are a multiple of three: 1234567 gets one before the
    // 2 and one before the 5.
    if (p.grouping && i > 0 && (intPart.size() - i) % 3 == 0) result += fs.ThousandSeparator;
    result += intPart[i];
  }
  if (!fracPart.empty()) {
    result += fs.DecimalSeparator;
    result += fracPart;
  }
  return result;
}

std::string FloatToStr(double value, const TFormatSettings& fs) {
  if (std::isnan(value)) return "NAN";
  if (std::isinf(value)) return value < 0 ? "-INF" : "INF";
  char buf[64];
  // At 15 digits 0.1 + 0.2 prints as "0,3". The general form drops trailing zeros and turns to an
  // exponent from 1E15 up and below 0.0001.
  auto res =
      std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, kSignificantDigits);
  const std::string text(buf, res.ptr);
  std::string result;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '.') {
      result += fs.DecimalSeparator;
    } else if (c == 'e') {
      // Exponent as the platform writes it: 1E20, 1E-5.
      result += 'E';
      // Drops the plus sign and the leading zeros of the exponent: "1e-05" becomes "1E-5".
      std::size_t j = i + 1;
      if (text[j] == '-') result += '-';
      if (text[j] == '-' || text[j] == '+') ++j;
      while (j + 1 < text.size() && text[j] == '0') ++j;
      result += text.substr(j);
      break;
    } else {
      result += c;
    }
  }
  // Negative zero prints without its sign.
  return result == "-0" ? "0" : result;
}
